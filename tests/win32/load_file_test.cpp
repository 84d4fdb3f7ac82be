// loadFileIntoBuff: whole-file reads, the size limit, and files that cannot be opened.
#include "tests/buffer_checks.h"
#include "shared/load_file.h"

#include "shared/auto_buff.h"

#include <doctest/doctest.h>

#include <windows.h>
#include <winioctl.h>

#include <string>
#include <vector>

namespace {

// A fresh folder under the temporary folder; the files made through it are deleted with it.
class TempFolder {
public:
    // The folder name joins the process id and the tick count, so separate runs get separate
    // folders; CreateDirectoryA fails on a name that already exists, and the REQUIRE then stops
    // the test before any file is written.
    TempFolder() {
        char base[MAX_PATH];
        DWORD n = GetTempPathA(MAX_PATH, base);
        REQUIRE(n > 0);
        // GetTempPathA returns the size it needs when the buffer is too small and leaves `base`
        // unfilled, so a result of MAX_PATH or more means there is no usable path.
        REQUIRE(n < MAX_PATH);
        folder = std::string(base) + "qm-load-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(GetTickCount());
        REQUIRE(CreateDirectoryA(folder.c_str(), nullptr));
    }
    // Deletes only the files registered through path, then the folder; RemoveDirectoryA removes
    // only an empty folder, so a file made without path would leave the folder behind.
    ~TempFolder() {
        for (const std::string& file : files)
            DeleteFileA(file.c_str());
        RemoveDirectoryA(folder.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Registers the name for deletion even when no file is made under it, as for the sparse file;
    // deleting a file that does not exist just fails quietly here.
    std::string path(const std::string& name) {
        std::string full = folder + "\\" + name;
        files.push_back(full);
        return full;
    }

    // Writes `bytes` as the whole content of the file `name`; returns its path.
    std::string write(const std::string& name, const std::string& bytes) {
        std::string full = path(name);
        HANDLE file = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        REQUIRE(file != INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // An empty content skips WriteFile, and `written` stays 0, which matches the size 0
        // checked below.
        BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        REQUIRE(ok);
        REQUIRE(written == bytes.size());
        return full;
    }

    const std::string& name() const { return folder; }

private:
    std::string folder;
    std::vector<std::string> files;
};

// `size` bytes of every value, NULs included.
std::string patternOf(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return bytes;
}

} // namespace

TEST_CASE("loadFileIntoBuff reads the whole file and terminates it") {
    TempFolder temp;
    // `minimum` is the third argument of loadFileIntoBuff; the expected capacity is the larger of
    // the size and the minimum, plus one for the NUL: 100 bytes with 256 give 257, 300 bytes with
    // 256 give 301, and -1 or 0 give size + 1.
    struct Case {
        size_t size;
        int minimum;
        int capacity;
    } cases[] = {
        {0, -1, 1},
        {0, 256, 257},
        {100, 256, 257},
        {100, -1, 101},
        {100, 0, 101},
        {300, 256, 301},
        {65534, -1, 65535},
        {65534, 256, 65535},
    };
    for (const Case& c : cases) {
        CAPTURE(c.size);
        CAPTURE(c.minimum);
        const std::string bytes = patternOf(c.size);
        const std::string path = temp.write("file" + std::to_string(c.size) + ".bin", bytes);
        AutoBuff b;
        CHECK(loadFileIntoBuff(path.c_str(), b, c.minimum) == static_cast<int>(c.size));
        CHECK(contentOf(b) == bytes);
        CHECK(b.getCapacity() == c.capacity);
        CHECK(isTerminated(b));
    }
}

TEST_CASE("loadFileIntoBuff replaces the content of a larger buffer without shrinking it") {
    TempFolder temp;
    const std::string path = temp.write("small.txt", "0A1B2C");
    AutoBuff b;
    const std::string previous(500, 'p');
    REQUIRE(b.assign(previous.data(), 500));
    CHECK(loadFileIntoBuff(path.c_str(), b, -1) == 6);
    CHECK(contentOf(b) == "0A1B2C");
    // 501 is the capacity left by the 500-byte assign: a 6-byte load does not shrink the buffer.
    CHECK(b.getCapacity() == 501);
    CHECK(isTerminated(b));
}

TEST_CASE("loadFileIntoBuff refuses what does not fit the size limit") {
    TempFolder temp;
    AutoBuff b;

    // 65534 bytes is the largest file that loads (capacity 65535, as in the cases above); one more
    // byte plus its NUL does not fit, and the buffer's old content is emptied.
    SUBCASE("a file of 65535 bytes") {
        const std::string path = temp.write("limit.bin", patternOf(65535));
        REQUIRE(b.assign("previous", 8));
        CHECK(loadFileIntoBuff(path.c_str(), b, -1) == kLoadTooLarge);
        CHECK(b.getLength() == 0);
        CHECK(b.getText()[0] == 0);
    }
    // A minimum of 65535 would need a capacity of 65536, so the load is refused before the file's
    // own 3 bytes matter.
    SUBCASE("a minimum request at the limit, even for a small file") {
        const std::string path = temp.write("tiny.bin", "abc");
        CHECK(loadFileIntoBuff(path.c_str(), b, 65535) == kLoadTooLarge);
        CHECK(b.getLength() == 0);
    }
    SUBCASE("a file of 4 GiB and 100 bytes, whose low 32 bits alone would look small") {
        const std::string path = temp.path("huge.bin");
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        REQUIRE(file != INVALID_HANDLE_VALUE);
        // Sparse, so that it takes no real disk space; where the call is not known the file
        // system makes a file extended by SetEndOfFile sparse anyway.
        DWORD ignored = 0;
        // The result is ignored on purpose: the size checks below are what the test relies on.
        DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
        LARGE_INTEGER end;
        // 0x100000000 + 100 has 100 in its low 32 bits, a size that would load if only the low
        // half were read.
        end.QuadPart = 0x100000000LL + 100;
        BOOL extended = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
        LARGE_INTEGER size;
        BOOL sized = GetFileSizeEx(file, &size);
        CloseHandle(file);
        REQUIRE(extended);
        REQUIRE(sized);
        REQUIRE(size.QuadPart == 0x100000000LL + 100);

        REQUIRE(b.assign("previous", 8));
        CHECK(loadFileIntoBuff(path.c_str(), b, 256) == kLoadTooLarge);
        CHECK(b.getLength() == 0);
    }
}

TEST_CASE("loadFileIntoBuff reports a file it cannot open") {
    TempFolder temp;
    AutoBuff b;
    REQUIRE(b.assign("previous", 8));

    SUBCASE("no path") {
        CHECK(loadFileIntoBuff(nullptr, b, -1) == kLoadNoPath);
        CHECK(b.getLength() == 0);
    }
    SUBCASE("a missing file") {
        const std::string path = temp.name() + "\\missing.bin";
        CHECK(loadFileIntoBuff(path.c_str(), b, -1) == kLoadCannotOpen);
        CHECK(b.getLength() == 0);
        CHECK(b.getText()[0] == 0);
    }
    SUBCASE("a folder") {
        CHECK(loadFileIntoBuff(temp.name().c_str(), b, -1) == kLoadCannotOpen);
        CHECK(b.getLength() == 0);
    }
    SUBCASE("a file that another handle holds open") {
        const std::string path = temp.write("held.txt", "held content");
        // With a holder of share mode 0, and with one sharing only reading, the loader's own open
        // without sharing conflicts with the holder's read access, so both fail; once the holder
        // is closed the same file loads its 12 bytes.
        for (DWORD share : {DWORD(0), DWORD(FILE_SHARE_READ)}) {
            CAPTURE(share);
            HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
            REQUIRE(holder != INVALID_HANDLE_VALUE);
            CHECK(loadFileIntoBuff(path.c_str(), b, -1) == kLoadCannotOpen);
            CHECK(b.getLength() == 0);
            CloseHandle(holder);
        }
        CHECK(loadFileIntoBuff(path.c_str(), b, -1) == 12);
        CHECK(contentOf(b) == "held content");
    }
}

TEST_CASE("loadFileIntoBuff closes the file after reading it") {
    TempFolder temp;
    const std::string path = temp.write("again.txt", "content");
    AutoBuff b;
    CHECK(loadFileIntoBuff(path.c_str(), b, -1) == 7);
    // Opened without sharing: a handle left open would make both of these fail.
    CHECK(loadFileIntoBuff(path.c_str(), b, 256) == 7);
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(other != INVALID_HANDLE_VALUE);
    if (other != INVALID_HANDLE_VALUE)
        CloseHandle(other);

    // A refused file is closed too.
    const std::string large = temp.write("large.bin", patternOf(70000));
    CHECK(loadFileIntoBuff(large.c_str(), b, -1) == kLoadTooLarge);
    CHECK(DeleteFileA(large.c_str()));
}
