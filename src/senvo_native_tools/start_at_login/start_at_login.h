#pragma once

namespace senvo {

// Whether the client starts with the user's session. The platform's own record is the only one
// kept, so a change the user makes in the system's startup settings shows here as well.
class StartAtLogin {
public:
    virtual ~StartAtLogin() = default;

    // Reads the platform's record anew; throws std::runtime_error when it cannot be read.
    virtual bool isEnabled() const = 0;
    // Throws std::runtime_error (an English message naming what failed) when it cannot be
    // changed; the record then is as it was, or off.
    virtual void setEnabled(bool on) = 0;
};

} // namespace senvo
