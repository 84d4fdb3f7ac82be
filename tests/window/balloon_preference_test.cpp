// readBalloonPreference over the forms the EnableBalloonTips value can take in the current user's registry.
#include "app/startup.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

const char kAdvancedKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
const char kValueName[] = "EnableBalloonTips";
const char kBackupParent[] = "Software\\Quillmark window tests";

// Keeps a copy of the Explorer\Advanced key (if there is one) and puts it back, exactly, at the end.
class AdvancedKeyBackup {
public:
    // The backup key carries the process id, so parallel runs do not share one. A missing key
    // needs no backup and counts as ready; a failed create or copy leaves `ready` false, and the
    // test stops before it changes anything.
    AdvancedKeyBackup() {
        backupKey = std::string(kBackupParent) + "\\Advanced-" + std::to_string(GetCurrentProcessId());
        HKEY original;
        existed = RegOpenKeyExA(HKEY_CURRENT_USER, kAdvancedKey, 0, KEY_READ, &original) == ERROR_SUCCESS;
        if (!existed) {
            ready = true;
            return;
        }
        HKEY backup;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, backupKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &backup,
                            nullptr) == ERROR_SUCCESS) {
            ready = RegCopyTreeA(original, nullptr, backup) == ERROR_SUCCESS;
            RegCloseKey(backup);
        }
        RegCloseKey(original);
    }
    // Without `ready`, nothing is touched. Otherwise the test's key is deleted; when the key was
    // there at the start its copy is put back and the backup removed, and when it was not there,
    // deleting leaves it absent as it began.
    ~AdvancedKeyBackup() {
        if (!ready)
            return;
        RegDeleteTreeA(HKEY_CURRENT_USER, kAdvancedKey);
        if (existed) {
            HKEY backup;
            HKEY restored;
            if (RegOpenKeyExA(HKEY_CURRENT_USER, backupKey.c_str(), 0, KEY_READ, &backup) == ERROR_SUCCESS) {
                if (RegCreateKeyExA(HKEY_CURRENT_USER, kAdvancedKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &restored, nullptr) == ERROR_SUCCESS) {
                    RegCopyTreeA(backup, nullptr, restored);
                    RegCloseKey(restored);
                }
                RegCloseKey(backup);
            }
            RegDeleteTreeA(HKEY_CURRENT_USER, backupKey.c_str());
            RegDeleteKeyA(HKEY_CURRENT_USER, kBackupParent); // only goes when nothing else is under it
        }
    }

    bool ready = false;

private:
    bool existed = false;
    std::string backupKey;
};

enum Setup { kNoKey, kNoValue, kValue };

struct BalloonCase {
    const char* name;
    Setup setup;
    DWORD type;
    std::vector<unsigned char> data;
    bool expected;
};

// Each case starts by deleting the whole key; ERROR_FILE_NOT_FOUND is already the state wanted.
// kNoValue then makes an empty key, and kValue writes the case's bytes with its type as given.
bool prepare(const BalloonCase& item) {
    LSTATUS deleted = RegDeleteTreeA(HKEY_CURRENT_USER, kAdvancedKey);
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
        return false;
    if (item.setup == kNoKey)
        return true;
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kAdvancedKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LSTATUS status = ERROR_SUCCESS;
    if (item.setup == kValue)
        status = RegSetValueExA(key, kValueName, 0, item.type, item.data.data(), static_cast<DWORD>(item.data.size()));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

TEST_CASE("readBalloonPreference: on unless a value of at most 4 bytes reads as zero") {
    AdvancedKeyBackup backup;
    REQUIRE(backup.ready);

    // The bytes are stored as written: {0, 0, 1, 0} is the little-endian DWORD 0x10000, and an
    // empty string is the one NUL byte, which reads as zero while "0" stores 0x30, which does not.
    const BalloonCase cases[] = {
        {"no Explorer\\Advanced key", kNoKey, REG_NONE, {}, true},
        {"key without the value", kNoValue, REG_NONE, {}, true},
        {"DWORD 0", kValue, REG_DWORD, {0, 0, 0, 0}, false},
        {"DWORD 1", kValue, REG_DWORD, {1, 0, 0, 0}, true},
        {"DWORD 0x10000: non-zero only in the high half", kValue, REG_DWORD, {0, 0, 1, 0}, true},
        {"empty string: one NUL byte", kValue, REG_SZ, {0}, false},
        {"string \"0\": bytes 0x30 0", kValue, REG_SZ, {0x30, 0}, true},
        {"4 zero bytes of binary: the type is not checked", kValue, REG_BINARY, {0, 0, 0, 0}, false},
        {"8 bytes of binary: too long to read", kValue, REG_BINARY, {0, 0, 0, 0, 0, 0, 0, 0}, true},
    };
    for (const BalloonCase& item : cases) {
        INFO(std::string(item.name));
        REQUIRE(prepare(item));
        CHECK(readBalloonPreference() == item.expected);
    }
}
