/*
 * Decides whether a download fits on the device and words the question put to the user.
 */
#include "mapstore/packages/StorageSpace.h"

#include "core/text/ByteSizeText.h"
#include "shell/MessageBoxes.h"

#include <utility>

bool IsSpaceShort(std::int64_t needed, std::int64_t free)
{
    // With 5,000,000 free, 4,000,000 needed still fits and 4,000,001 is short. Subtracting from
    // free avoids overflow for a huge need.
    return free >= 1 && needed > free - kSpareBytes;
}

void AskToContinueWithoutSpace(VT_HWND owner, const std::string& what, std::int64_t needed, std::int64_t free,
    std::function<void()> yes, std::function<void()> no)
{
    const std::string text = what + " will take up " + FormatByteSize(needed) + ", but the device has only "
        + FormatByteSize(free) + " available.\n\nWould you like to continue?";
    MessageBoxYesNo(owner, "Not enough space", text, std::move(yes), std::move(no));
}
