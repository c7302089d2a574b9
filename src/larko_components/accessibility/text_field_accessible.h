#pragma once

namespace larko {

// Lets assistive technology read the kit's text fields as they are shown. Qt hands any client
// of the accessibility bus a text input's `text`, which for a hidden password is the password
// in the clear, and drops the name of an input that reports itself as a password. Inputs that
// declare `accessibleTextLabel` (the kit's one-line field) are described here instead: named by
// that label, with the shown text (dots while hidden) as their text.
void installTextFieldAccessibility();

} // namespace larko
