#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Cuts received bytes into command lines. CR, LF and CR LF each end one line. A line that grows
// beyond kMaxLine bytes without an ending (noise, a wrong baud rate) is dropped whole, so memory
// stays bounded whatever arrives.
class LineAssembler {
public:
    static constexpr std::size_t kMaxLine = 256;

    // Returns the lines that these bytes complete, without their endings.
    std::vector<std::string> Feed(std::string_view bytes);

private:
    std::string m_line;
    bool m_overlong = false;
    bool m_afterCr = false;
};

} // namespace sim
