// getWindowTextInto and setWindowTextFrom over GetWindowTextA and SetWindowTextA.
#include "control_text.h"

#include "../shared/auto_buff.h"

bool getWindowTextInto(HWND control, AutoBuff& buffer) {
    buffer.clear();
    // A length of zero or less covers both an empty control and an error; the buffer is left
    // cleared, and the call still counts as success.
    int length = GetWindowTextLengthA(control);
    if (length <= 0)
        return true;
    // Grows the buffer to the length plus one byte for the NUL that GetWindowTextA writes.
    if (buffer.getCapacity() < length + 1)
        buffer.resize(length + 1, true);
    // With no storage the buffer stays empty.
    if (buffer.getData() == nullptr)
        return true;
    int copied = GetWindowTextA(control, buffer.getText(), buffer.getCapacity());
    // The text is kept only when the buffer really holds length plus one bytes and the copy count
    // is in range; otherwise the buffer is left empty rather than holding part of the text.
    if (buffer.getCapacity() >= length + 1 && copied >= 0 && copied <= length) {
        buffer.setLen(copied);
        buffer.terminate();
    } else {
        buffer.clear();
    }
    return true;
}

bool setWindowTextFrom(HWND control, const AutoBuff& buffer) {
    if (control == nullptr)
        return false;
    SetWindowTextA(control, buffer.hasContent() ? buffer.getText() : "");
    return true;
}
