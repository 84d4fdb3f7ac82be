// convertCodePage over MultiByteToWideChar and WideCharToMultiByte, with UTF-16 as the pivot.
#include "code_page.h"

#include "auto_buff.h"

#include <windows.h>

#include <new>

bool convertCodePage(AutoBuff& buffer, bool toUtf8) {
    if (buffer.getLength() < 1)
        return false;
    // When the active code page is already UTF-8, there is nothing to convert in either direction,
    // and the buffer stays as it is.
    if (GetACP() == CP_UTF8)
        return true;

    UINT source = toUtf8 ? CP_ACP : CP_UTF8;
    const char* bytes = buffer.getText();
    // The first call only counts UTF-16 units. The length is passed explicitly, so the terminating
    // NUL is not converted.
    int units = MultiByteToWideChar(source, 0, bytes, buffer.getLength(), nullptr, 0);
    if (units <= 0)
        return false;
    const size_t wideSize = static_cast<size_t>(units);
    wchar_t* wide = new (std::nothrow) wchar_t[wideSize];
    if (wide == nullptr)
        return false;
    units = MultiByteToWideChar(source, 0, bytes, buffer.getLength(), wide, units);

    UINT target = toUtf8 ? CP_UTF8 : CP_ACP;
    int count = units > 0 ? WideCharToMultiByte(target, 0, wide, units, nullptr, 0, nullptr, nullptr) : 0;
    // The buffer is emptied before the result is written back, so any failure below leaves it
    // empty and the function returns false.
    buffer.clear();
    // Keeping count below the size limit keeps count + 1, the room for the NUL, in range.
    if (count > 0 && count < buffer.getSizeLimit() &&
        (buffer.getCapacity() >= count + 1 || buffer.resize(count + 1, false))) {
        int written = WideCharToMultiByte(target, 0, wide, units, buffer.getText(), buffer.getCapacity(),
                                          nullptr, nullptr);
        if (written > 0 && buffer.setLen(written))
            buffer.terminate();
    }
    // The text may be a passphrase: leave no copy of it behind.
    SecureZeroMemory(wide, wideSize * sizeof(wchar_t));
    delete[] wide;
    return buffer.getLength() > 0;
}
