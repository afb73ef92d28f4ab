// Script text handed to the text line: code-page tags, colour runs and bars, then cursor moves and edits over it.
#include "foundation/ime/IME.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
class CFuzzIME : public CIME
{
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzIME ime;
    ime.SetMax(2048);
    ime.SetUserMax(size ? data[0] : 0);
    const std::string text(reinterpret_cast<const char*>(data), size);
    ime.SetText(text.data(), int(text.size()));
    ime.MoveEnd();
    for (size_t i = 0; i < size && i < 64; ++i)
    {
        switch (data[i] % 6)
        {
        case 0:
            ime.MoveLeft();
            break;
        case 1:
            ime.MoveRight();
            break;
        case 2:
            ime.Delete();
            break;
        case 3:
            ime.SetCursorPosition(int(data[i]) - 128);
            break;
        case 4:
            ime.PasteString(text.c_str() + i);
            break;
        default:
            (void)CIME::GetCursorPosition();
            break;
        }
    }
    std::string out;
    ime.GetText(out);
    return 0;
}
