#include "paste_profiles.h"

namespace senvo {

using namespace std::chrono_literals;

const std::vector<PasteRule>& builtInPasteRules() {
    static const std::vector<PasteRule> rules = [] {
        std::vector<PasteRule> all;
        // X11 window classes (either part of WM_CLASS) of terminals.
        for (const char* terminal :
             {"xterm", "uxterm", "gnome-terminal-server", "gnome-terminal", "konsole",
              "xfce4-terminal", "alacritty", "kitty", "tilix", "terminator", "urxvt", "rxvt",
              "st-256color", "foot", "wezterm", "org.wezfurlong.wezterm", "lxterminal",
              "mate-terminal", "qterminal", "terminology", "sakura",
              // Windows consoles (they take Ctrl+V, see PasteProfile::terminal).
              "ConsoleWindowClass", "CASCADIA_HOSTING_WINDOW_CLASS", "WindowsTerminal.exe",
              "conhost.exe"})
            all.push_back({QString::fromLatin1(terminal), PasteProfile::terminal});
        // Remote desktops and virtual applications: FreeRDP, Remmina, rdesktop, Citrix
        // Workspace, VMware Horizon, Microsoft's remote desktop clients.
        for (const char* remote :
             {"xfreerdp", "wlfreerdp", "sdl-freerdp", "remmina", "org.remmina.Remmina", "rdesktop",
              "Wfica", "Wfica_Seamless", "vmware-view", "mstsc.exe", "msrdc.exe", "wfica32.exe",
              "CDViewer.exe", "vmware-view.exe", "TscShellContainerClass", "RAIL_WINDOW"})
            all.push_back({QString::fromLatin1(remote), PasteProfile::typing});
        return all;
    }();
    return rules;
}

std::vector<PasteRule> pasteRulesInForce(const std::vector<PasteRule>& ownRules) {
    std::vector<PasteRule> rules = ownRules;
    rules.insert(rules.end(), builtInPasteRules().begin(), builtInPasteRules().end());
    return rules;
}

PasteProfile profileFor(const QStringList& applicationNames, const std::vector<PasteRule>& rules) {
    for (const auto& rule : rules)
        if (applicationNames.contains(rule.applicationName, Qt::CaseInsensitive))
            return rule.profile;
    return PasteProfile::standard;
}

PasteOptions pasteOptionsOf(PasteProfile profile) {
    switch (profile) {
    case PasteProfile::standard:
        break;
    case PasteProfile::terminal:
        return {.method = PasteMethod::controlShiftV};
    case PasteProfile::typing:
        // Remote desktop clients forward each key over the network; a short pace keeps them
        // from dropping or reordering keys under load.
        return {.method = PasteMethod::typing, .keyInterval = 4ms};
    }
    return {};
}

} // namespace senvo
