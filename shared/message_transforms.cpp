// The message field's text tools, working on UTF-8 between two code page conversions.
#include "message_transforms.h"

#include "auto_buff.h"
#include "code_page.h"
#include "text_transforms.h"

namespace {

// Sets the buffer's length to what an in-place transform left and keeps a NUL after it.
void takeLength(AutoBuff& buffer, int newLength) {
    if (newLength >= 0)
        buffer.setLen(newLength);
    buffer.terminate();
}

// The string transforms walk up to a NUL: make sure one follows the content, so that
// a walk never runs past the storage. False when the buffer has no storage or the
// NUL cannot be added.
bool terminateText(AutoBuff& buffer) {
    return buffer.getData() != nullptr && buffer.terminate();
}

} // namespace

void messageRemoveBlanks(AutoBuff& buffer) {
    convertCodePage(buffer, true);
    if (terminateText(buffer))
        takeLength(buffer, removeBlanks(buffer.getText()));
    convertCodePage(buffer, false);
}

void messageUrlEncode(AutoBuff& buffer) {
    convertCodePage(buffer, true);
    if (!buffer.hasContent() || !terminateText(buffer))
        return;
    AutoBuff encoded;
    if (buffer.getLength() > (encoded.getSizeLimit() - 1) / 3 || !encoded.resize(3 * buffer.getLength() + 1, false))
        return;
    const char* end = urlEncode(encoded.getText(), buffer.getText());
    if (end == nullptr)
        return;
    takeLength(encoded, static_cast<int>(end - encoded.getText()));
    buffer.adopt(encoded);
}

void messageUrlDecode(AutoBuff& buffer) {
    if (buffer.hasContent() && terminateText(buffer))
        takeLength(buffer, urlDecode(buffer.getText()));
    convertCodePage(buffer, false);
}
