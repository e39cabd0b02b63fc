/*
 * Exercises ReplaceFileContents and ReadLeadingLines on real files, mainly inside a
 * ScratchDirectory made new for the test or table row. A test plants files, links or pipes, makes
 * the call, then checks the bytes, the permission bits or the directory's names; the names reveal
 * a helper file left behind by a finished or failed write. Tables that need a special file build
 * it through a callback, which has to run before the call under test. One read test replaces the
 * file with a scripted source to control how many bytes arrive per read.
 */
#include "engine/SafeFileWriter.h"
#include "engine/TextFileReader.h"
#include "files/FileTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Drops the file type bits so that the result compares directly with an octal mode. stat follows
// symbolic links, so a link would give its target's mode.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Sets the process's umask for one test and puts the old one back.
class Umask {
public:
    // umask sets the new mask and returns the old one, so a single call both changes and saves it.
    explicit Umask(mode_t mask) : m_saved(::umask(mask)) {}
    ~Umask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

TEST(ReplaceFileContents, MakesANewFileWithTheModeAnyNewFileGets) {
    ScratchDirectory dir;
    // Named so that it lasts until the end of the test; an unnamed temporary would put the old
    // mask back before the file is made. 0666 without the bits of 027 leaves the 0640 expected
    // below.
    const Umask umask(027);
    ASSERT_TRUE(ReplaceFileContents(dir / "new.txt", "a\r\r\n"));
    EXPECT_EQ(ReadBytes(dir / "new.txt"), "a\r\r\n");
    EXPECT_EQ(ModeOf(dir / "new.txt"), 0640u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"new.txt"});
}

TEST(ReplaceFileContents, ReplacesALongerFileWholeAndKeepsItsMode) {
    ScratchDirectory dir;
    // Longer than the new content, so overwriting without shortening the file would leave a tail
    // that the exact comparison catches.
    WriteBytes(dir / "old.dat", "a much longer previous content\r\n");
    ::chmod((dir / "old.dat").c_str(), 0604);
    ASSERT_TRUE(ReplaceFileContents(dir / "old.dat", "new\r\n"));
    EXPECT_EQ(ReadBytes(dir / "old.dat"), "new\r\n");
    EXPECT_EQ(ModeOf(dir / "old.dat"), 0604u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"old.dat"});
}

TEST(ReplaceFileContents, WritesThroughASymbolicLinkAndKeepsTheLink) {
    const struct {
        const char* name;
        bool targetExists;
        bool absoluteLink;
    } cases[] = {
        {"relative link to a file", true, false},
        {"absolute link to a file", true, true},
        {"link to a file not made yet", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir;
        fs::create_directory(dir / "data");
        if (c.targetExists)
            WriteBytes(dir / "data" / "target.txt", "old");
        // The relative text resolves against the directory holding the link, not against the
        // process's working directory.
        fs::create_symlink(c.absoluteLink ? dir / "data" / "target.txt"
                                          : fs::path("data") / "target.txt",
                           dir / "link.txt");
        ASSERT_TRUE(ReplaceFileContents(dir / "link.txt", "new"));
        // is_symlink looks at the link itself, so this fails if a new file was put in the link's
        // place.
        EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
        EXPECT_EQ(ReadBytes(dir / "data" / "target.txt"), "new");
    }
}

TEST(ReplaceFileContents, WritesACharacterDeviceDirectly) {
    EXPECT_TRUE(ReplaceFileContents("/dev/null", "records\r\r\n"));
}

TEST(ReplaceFileContents, ReportsEveryWayTheWriteCanFail) {
    const struct {
        const char* name;
        std::function<fs::path(const ScratchDirectory&)> target;
    } cases[] = {
        {"the parent is a regular file",
         [](const ScratchDirectory& dir) {
             // A regular file used as a parent directory makes path lookup fail, and that file has
             // to survive under its own name.
             WriteBytes(dir / "plain", "kept");
             return dir / "plain" / "x.txt";
         }},
        {"the directory does not exist",
         [](const ScratchDirectory& dir) { return dir / "missing" / "x.txt"; }},
        {"the path is a directory",
         [](const ScratchDirectory& dir) {
             fs::create_directory(dir / "folder");
             return dir / "folder";
         }},
        {"the links go round in a circle",
         [](const ScratchDirectory& dir) {
             fs::create_symlink("b", dir / "a");
             fs::create_symlink("a", dir / "b");
             return dir / "a";
         }},
        {"the device is full", [](const ScratchDirectory&) { return fs::path("/dev/full"); }},
        {"a pipe nobody reads",
         [](const ScratchDirectory& dir) {
             ::mkfifo((dir / "pipe").c_str(), 0600);
             // A plain blocking open for writing would wait here until a reader came, so the call
             // has to report failure without waiting.
             return dir / "pipe";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir;
        // Runs before the names are taken, so the obstacle itself counts as present beforehand and
        // a difference afterwards comes from the write.
        const fs::path target = c.target(dir);
        const std::vector<std::string> before = dir.Names();
        EXPECT_FALSE(ReplaceFileContents(target, "content"));
        EXPECT_EQ(dir.Names(), before);
    }
}

TEST(ReplaceFileContents, LeavesThePreviousFileAsItWasWhenTheWriteIsCutShort) {
    ScratchDirectory dir;
    WriteBytes(dir / "records.txt", "previous\r\r\n");
    {
        // The content is 100 bytes against a limit of 4. The inner block ends the limit's life
        // before the file is read back.
        const FileSizeLimit diskFull(4);
        EXPECT_FALSE(ReplaceFileContents(dir / "records.txt", std::string(100, 'x')));
    }
    EXPECT_EQ(ReadBytes(dir / "records.txt"), "previous\r\r\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"records.txt"});
}

TEST(ReadLeadingLines, ReadsNoFurtherThanTheLinesWanted) {
    ScratchDirectory dir;
    std::string bytes;
    for (int line = 0; line < 21; ++line)
        bytes += "value\r\n";
    const std::string rest(4 * 1024 * 1024, '\n');
    WriteBytes(dir / "big.dat", bytes + rest);
    // The 21 lines take 147 bytes, with 4 MiB of further breaks behind them. The result may run
    // past the lines wanted, so just its start is compared exactly.
    const std::optional<std::string> read = ReadLeadingLines(dir / "big.dat", 21);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->substr(0, bytes.size()), bytes);
    EXPECT_LT(read->size(), bytes.size() + rest.size());
}

TEST(ReadLeadingLines, ReadsAShortFileAndALongLineWhole) {
    ScratchDirectory dir;
    // Two lines where 21 are asked for: the end of the file stops the reading, and the last line
    // counts although no break ends it.
    const std::string bytes = std::string(300000, 'x') + "\r\nlast";
    WriteBytes(dir / "long.dat", bytes);
    EXPECT_EQ(ReadLeadingLines(dir / "long.dat", 21), bytes);
}

TEST(ReadLeadingLines, ReadsNoMoreThanItsLimit) {
    ScratchDirectory dir;
    WriteBytes(dir / "one-line.dat", std::string(1 << 20, 'x'));
    EXPECT_EQ(ReadLeadingLines(dir / "one-line.dat", 21, 1387), std::string(1387, 'x'));
}

// Over a source that gives few bytes per read, in chunks of any size: the lines wanted, and
// at most the rest of the chunk that brought the last of them.
TEST(ReadLeadingLines, TakesTheLinesWhateverTheChunkAndReadSizes) {
    const std::string file = "a\nbb\r\n\nccc\ndddd\n";
    for (const std::size_t chunk : {1u, 2u, 3u, 7u, 64u})
        for (const std::size_t perRead : {1u, 2u, 5u, 100u}) {
            std::size_t offset = 0;
            const ReadChunk source = [&](char* into, std::size_t count) {
                // Gives the least of what is asked for, what one read may give and what is left.
                // Once the file is used up this is 0, the end of the source.
                const std::size_t given = std::min({count, perRead, file.size() - offset});
                file.copy(into, given, offset);
                offset += given;
                return static_cast<long>(given);
            };
            const std::optional<std::string> read = ReadLeadingLines(source, 3, 1000, chunk);
            ASSERT_TRUE(read);
            EXPECT_TRUE(read->starts_with("a\nbb\r\n\n")) << chunk << " " << perRead;
            // The three lines take 2 + 4 + 1 = 7 bytes. The read that brings the seventh can add
            // at most its size less one: with chunk 3 and perRead 2, the result stays below 9
            // bytes.
            EXPECT_LT(read->size(), 7 + std::min(chunk, perRead)) << chunk << " " << perRead;
            EXPECT_TRUE(file.starts_with(*read));
        }
}

TEST(ReadLeadingLines, RefusesWhatIsNotARegularFileItCanOpen) {
    const struct {
        const char* name;
        std::function<fs::path(const ScratchDirectory&)> path;
    } cases[] = {
        {"missing", [](const ScratchDirectory& dir) { return dir / "missing.dat"; }},
        {"a directory", [](const ScratchDirectory& dir) { return dir.Path(); }},
        {"a pipe nobody writes",
         [](const ScratchDirectory& dir) {
             ::mkfifo((dir / "pipe").c_str(), 0600);
             // Opening a pipe for reading can wait for a writer, so the refusal must not depend on
             // one arriving.
             return dir / "pipe";
         }},
        {"a device", [](const ScratchDirectory&) { return fs::path("/dev/zero"); }},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        EXPECT_FALSE(ReadLeadingLines(c.path(dir), 21)) << c.name;
    }
}

} // namespace
