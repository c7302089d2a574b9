#pragma once

namespace senvo {

// The Windows virtual-key code of an X keysym, the codes the key hook speaks on every platform;
// -1 for a keysym without one. Left and right modifiers stay distinct.
int windowsKeyCodeFromKeysym(unsigned long keysym);

} // namespace senvo
