#pragma once
#include <memory>
#include <string>

namespace sim {

bool IsSupportedBaud(int baud);

// The simulator's end of the line: the master side of a pseudo-terminal with a symbolic link to
// its slave, or a real serial device. Raw mode, non-blocking, closed (and the link removed) when
// destroyed.
class SerialLine {
public:
    // A pseudo-terminal whose slave `linkPath` leads to. An existing symbolic link there is
    // replaced; anything else there is left alone and refused.
    static std::unique_ptr<SerialLine> OpenPseudoTerminal(const std::string& linkPath,
                                                          std::string& error);
    static std::unique_ptr<SerialLine> OpenDevice(const std::string& path, int baud,
                                                  std::string& error);
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    int Fd() const { return m_fd; }
    // Where the program on the other end finds the line, for the one line printed at start.
    const std::string& Description() const { return m_description; }
    // Closes the line now and removes the link, if it still leads to this line.
    void Close();

private:
    SerialLine(int fd, std::string description, std::string linkPath, std::string slavePath);

    int m_fd;
    std::string m_description;
    std::string m_linkPath;
    std::string m_slavePath;
};

} // namespace sim
