/*
 * Copies the clipboard out of its owner by the X selection protocol and turns such a copy into Qt
 * MIME data. Reading asks for the list of targets first and then converts them one after another,
 * each through the same property on a hidden window. All waits share one deadline, and a single
 * missed answer discards the whole snapshot. The connection is private to the call, so its event
 * loop can throw away events it does not want without taking them from anyone else.
 */
#include "x11_clipboard.h"

#include <QMimeData>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <memory>
#include <set>

namespace senvo {

namespace {

using Clock = std::chrono::steady_clock;

// Owns the display connection and the window that receives the answers. `display` is null when no
// X server could be reached and must be checked before any other use; the window has to go before
// the display is closed.
struct Connection {
    Display* display = XOpenDisplay(nullptr);
    Window window = 0;
    ~Connection() {
        if (display) {
            if (window)
                XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }
    Atom atom(const char* name) const { return XInternAtom(display, name, False); }
    QByteArray name(Atom atom) const {
        char* text = XGetAtomName(display, atom);
        QByteArray result(text ? text : "");
        if (text)
            XFree(text);
        return result;
    }

    // Waits for the next event matching `wanted` until the deadline.
    template <typename Wanted>
    bool waitFor(XEvent& event, Clock::time_point deadline, Wanted wanted) {
        for (;;) {
            // Xlib may already have read events into its own queue, where poll on the socket would
            // not see them, so the queue is emptied before each wait. Events that do not match are
            // dropped.
            while (XPending(display)) {
                XNextEvent(display, &event);
                if (wanted(event))
                    return true;
            }
            // Rounded down to whole milliseconds: with 0.6 ms left the count is 0 and the wait
            // ends.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0)
                return false;
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            // The result does not matter: after data, a timeout or an interruption the loop checks
            // the queue and the deadline again.
            poll(&fd, 1, static_cast<int>(left));
        }
    }
};

struct Property {
    Atom type = None;
    int format = 0;
    QByteArray bytes; // format 8 only
    std::vector<Atom> atoms;
};

// Reads the property and deletes it in the same request. In an INCR transfer the deletion is what
// tells the owner to send the next piece. The length is counted in 32-bit units, so 16 * 1024 *
// 1024 of them make 64 MiB. On failure the result has no content.
Property takeProperty(Connection& c, Atom property) {
    Property result;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Read at most 64 MiB in one go; larger transfers come by INCR anyway.
    if (XGetWindowProperty(c.display, c.window, property, 0, 16 * 1024 * 1024, True,
                           AnyPropertyType, &result.type, &result.format, &count, &after,
                           &data) != Success)
        return result;
    if (data) {
        // Xlib returns format 32 items as longs, whatever their size on the wire, which is why
        // they can be copied as Atoms.
        if (result.format == 8)
            result.bytes =
                QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        else if (result.format == 32)
            result.atoms.assign(reinterpret_cast<const Atom*>(data),
                                reinterpret_cast<const Atom*>(data) + count);
        XFree(data);
    }
    return result;
}

// Asks the owner to convert the clipboard to `target`; nullopt when it did not answer in time.
std::optional<Property> convert(Connection& c, Atom clipboard, Atom target,
                                Clock::time_point deadline) {
    const Atom property = c.atom("SENVO_CLIPBOARD_SAVE");
    XConvertSelection(c.display, clipboard, target, property, c.window, CurrentTime);
    XFlush(c.display);
    XEvent event;
    if (!c.waitFor(event, deadline, [](const XEvent& e) { return e.type == SelectionNotify; }))
        return std::nullopt;
    if (event.xselection.property == None)
        return Property{}; // the owner refused this target
    auto result = takeProperty(c, property);
    // An INCR value is only an announcement. takeProperty has just deleted it, which starts the
    // transfer.
    if (result.type != c.atom("INCR"))
        return result;
    // Large content arrives in pieces: each new value of the property is the next piece, an
    // empty one ends the transfer.
    Property whole;
    for (;;) {
        if (!c.waitFor(event, deadline, [&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.atom == property &&
                       e.xproperty.state == PropertyNewValue;
            }))
            return std::nullopt;
        auto piece = takeProperty(c, property);
        if (piece.bytes.isEmpty() && piece.atoms.empty())
            return whole;
        // Set from pieces with content only, so the empty one at the end does not overwrite the
        // type and format.
        whole.type = piece.type;
        whole.format = piece.format;
        whole.bytes += piece.bytes;
    }
}

} // namespace

std::optional<ClipboardSnapshot> readX11Clipboard(std::chrono::milliseconds budget) {
    // One deadline for the whole read: of a budget of 500 ms, a target list that takes 200 ms
    // leaves 300 ms for all the formats together.
    const auto deadline = Clock::now() + budget;
    Connection c;
    if (!c.display)
        return std::nullopt;
    const Atom clipboard = c.atom("CLIPBOARD");
    ClipboardSnapshot snapshot;
    if (XGetSelectionOwner(c.display, clipboard) == None)
        return snapshot;
    snapshot.owned = true;
    c.window = XCreateSimpleWindow(c.display, DefaultRootWindow(c.display), 0, 0, 1, 1, 0, 0, 0);
    // Needed for the PropertyNotify events that announce INCR pieces, so it is selected before the
    // first conversion.
    XSelectInput(c.display, c.window, PropertyChangeMask);

    // An owner that refuses TARGETS gives an empty list here, and the result is an owned snapshot
    // without formats.
    const auto targets = convert(c, clipboard, c.atom("TARGETS"), deadline);
    if (!targets)
        return std::nullopt;
    const std::set<QByteArray> meta{"TARGETS", "MULTIPLE",         "TIMESTAMP",      "SAVE_TARGETS",
                                    "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY"};
    // Handles into the owner's X resources are no content of their own.
    const std::set<Atom> handleTypes{XA_ATOM,     XA_PIXMAP, XA_BITMAP,
                                     XA_DRAWABLE, XA_WINDOW, XA_COLORMAP};
    std::set<Atom> seen;
    for (const Atom target : targets->atoms) {
        const auto name = c.name(target);
        // Owners may list a target twice; the second one is skipped.
        if (meta.contains(name) || !seen.insert(target).second)
            continue;
        const auto value = convert(c, clipboard, target, deadline);
        if (!value)
            return std::nullopt;
        // A refused target has format 0 and is skipped here too, without failing the read.
        if (value->format != 8 || handleTypes.contains(value->type))
            continue;
        snapshot.formats.push_back({name, value->bytes});
    }
    return snapshot;
}

// The caller owns the returned object.
QMimeData* toMimeData(const ClipboardSnapshot& snapshot) {
    auto* mime = new QMimeData;
    // Qt serves its "text/plain" as UTF8_STRING, STRING and TEXT: keep the best text target under
    // that name and let Qt derive the others.
    std::optional<QByteArray> text;
    // UTF8_STRING wins wherever it stands in the list, while STRING counts only as long as no text
    // was found. A Latin-1 byte E9 becomes the UTF-8 bytes C3 A9.
    for (const auto& f : snapshot.formats) {
        if (f.target == "UTF8_STRING")
            text = f.data;
        else if (!text && f.target == "STRING") // Latin-1 by definition
            text = QString::fromLatin1(f.data).toUtf8();
    }
    if (text)
        mime->setData(QStringLiteral("text/plain"), *text);
    // The X text targets are left out, as they are covered by the text chosen above. The owner's
    // own text/plain is kept only when there was neither UTF8_STRING nor STRING.
    for (const auto& f : snapshot.formats) {
        if (f.target == "UTF8_STRING" || f.target == "STRING" || f.target == "TEXT" ||
            f.target == "COMPOUND_TEXT" || (text && f.target == "text/plain"))
            continue;
        mime->setData(QString::fromLatin1(f.target), f.data);
    }
    return mime;
}

} // namespace senvo
