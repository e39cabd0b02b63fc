#pragma once
#include <cstddef>

namespace framework {

// Control notifications that reach the dialog's handlers.
enum class Notify {
    Clicked,     // a button or check box was clicked
    SelEndOk,    // a combo box item was picked from the list
    TextChanged, // an edit's text changed
    DeltaPos,    // an up-down control is about to step; carries the signed step
    DropDown,    // a combo box's list is about to open
};

// One row of a dialog's routing table: (control id, notification) -> member handler.
template <class D> struct Route {
    int id;
    Notify notify;
    void (D::*handler)() = nullptr;
    void (D::*stepHandler)(int) = nullptr;

    constexpr Route(int controlId, Notify n, void (D::*h)())
        : id(controlId), notify(n), handler(h) {}
    constexpr Route(int controlId, Notify n, void (D::*h)(int))
        : id(controlId), notify(n), stepHandler(h) {}
};

// Calls the handler of the first matching row; false when the table has none.
template <class D, std::size_t N>
bool Dispatch(D& dialog, const Route<D> (&table)[N], int id, Notify notify, int argument) {
    for (const Route<D>& route : table) {
        if (route.id != id || route.notify != notify)
            continue;
        if (route.handler)
            (dialog.*route.handler)();
        else
            (dialog.*route.stepHandler)(argument);
        return true;
    }
    return false;
}

} // namespace framework
