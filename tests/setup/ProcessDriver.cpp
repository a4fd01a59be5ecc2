#include "ProcessDriver.h"

#include <QPainter>

#include <xcb/xcb.h>

#include "support/TempFolder.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <map>
#include <chrono>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace setup_test {

namespace {

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

// A wait of `seconds` on a machine at rest ends this much later on a slower one.
std::chrono::steady_clock::time_point deadline(int seconds) {
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds * process_test::timeScale());
}

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

uint32_t bigEndian(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

int shiftOf(uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return shift;
}

// An XWD dump of a true-colour window of 32 bits per pixel, or of 24 (the root window and windows
// of depth 24 on a server whose pixels of that depth are packed in three bytes).
QImage decodeXwd(const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 100) return {};
    const uint32_t headerSize = bigEndian(b), format = bigEndian(b + 8), width = bigEndian(b + 16),
                   height = bigEndian(b + 20), byteOrder = bigEndian(b + 28), bitsPerPixel = bigEndian(b + 44),
                   bytesPerLine = bigEndian(b + 48), redMask = bigEndian(b + 56), greenMask = bigEndian(b + 60),
                   blueMask = bigEndian(b + 64), colours = bigEndian(b + 76);
    const std::size_t start = std::size_t(headerSize) + std::size_t(colours) * 12;
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) ||
        start + std::size_t(bytesPerLine) * height > bytes.size())
        return {};
    const std::size_t step = bitsPerPixel / 8;
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = b + start + std::size_t(y) * bytesPerLine + std::size_t(x) * step;
            const uint32_t high = step == 4 ? uint32_t(p[3]) : 0;
            const uint32_t v = byteOrder == 0 ? high << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]
                               : step == 4    ? bigEndian(p)
                                              : uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            image.setPixel(int(x), int(y),
                           qRgb(int((v & redMask) >> shiftOf(redMask)), int((v & greenMask) >> shiftOf(greenMask)),
                                int((v & blueMask) >> shiftOf(blueMask))));
        }
    }
    return image;
}

}  // namespace

// A search fails now and then when a window goes away while it looks: it is asked again.
std::string Driver::waitFor(const std::string& caption, int seconds) {
    for (const auto until = deadline(seconds);;) {
        auto [code, out] = runOn(display, "xdotool search --onlyvisible --name " + shellQuote("^" + caption + "$"));
        if (code == 0 && !out.empty()) {
            transcript += "window " + caption + "\n";
            return out.substr(0, out.find('\n'));
        }
        if (std::chrono::steady_clock::now() >= until) break;
        pause();
    }
    transcript += "window " + caption + " did not come\n";
    return {};
}

bool Driver::exists(const std::string& caption) {
    for (int i = 0; i < 2; ++i)
        if (runOn(display, "xdotool search --onlyvisible --name " + shellQuote("^" + caption + "$")).first == 0) return true;
    return false;
}

bool Driver::waitGone(const std::string& caption, int seconds) {
    for (const auto until = deadline(seconds);;) {
        if (!exists(caption)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        pause();
    }
}

void Driver::focus(const std::string& window) {
    runOn(display, "xdotool windowfocus --sync " + window);
    // Keys typed before the window manager has made it the active window go to the one before.
    if (!window.empty()) waitActive(window, 5);
}

void Driver::keys(const std::string& keys) {
    transcript += "  keys " + keys + "\n";
    runOn(display, "xdotool key --delay 30 " + keys);
}

void Driver::type(const std::string& text) {
    transcript += "  type " + text + "\n";
    runOn(display, "xdotool type --delay 30 " + shellQuote(text));
}

void Driver::keys(const std::string& window, const std::string& k) {
    focus(window);
    keys(k);
}

void Driver::type(const std::string& window, const std::string& text) {
    focus(window);
    type(text);
}

bool Driver::waitActive(const std::string& window, int seconds) {
    for (const auto until = deadline(seconds);;) {
        const std::string out = runOn(display, "xprop -root _NET_ACTIVE_WINDOW").second;
        const auto at = out.find("0x");
        if (at != std::string::npos && std::stoul(out.substr(at), nullptr, 16) == windowNumber(window)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        pause();
    }
}

void Driver::click(const std::string& window, QPoint at) {
    // Placed on the screen from the client area's own position: a window manager's frame shifts
    // positions taken relative to the window.
    const QPoint screen = geometry(window).topLeft() + at;
    transcript += "  click " + std::to_string(at.x()) + "," + std::to_string(at.y()) + "\n";
    runOn(display, "xdotool mousemove --sync " + std::to_string(screen.x()) + " " + std::to_string(screen.y()) +
                       " click 1");
}

QRect Driver::geometry(const std::string& window) {
    std::istringstream in(runOn(display, "xwininfo -id " + window).second);
    std::map<std::string, int> v;
    for (std::string line; std::getline(in, line);)
        if (auto colon = line.find(':'); colon != std::string::npos) {
            const auto first = line.find_first_not_of(' ');
            v[line.substr(first, colon - first)] = std::atoi(line.c_str() + colon + 1);
        }
    return QRect(v["Absolute upper-left X"], v["Absolute upper-left Y"], v["Width"], v["Height"]);
}

std::vector<unsigned long> Driver::stacking() {
    const std::string out = runOn(display, "xprop -root _NET_CLIENT_LIST_STACKING").second;
    std::vector<unsigned long> ids;
    for (auto at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2))
        ids.push_back(std::stoul(out.substr(at), nullptr, 16));
    return ids;
}

unsigned long Driver::owner(const std::string& window) {
    const std::string out = runOn(display, "xprop -id " + window + " WM_TRANSIENT_FOR").second;
    const auto at = out.find("0x");
    return at == std::string::npos ? 0 : std::stoul(out.substr(at), nullptr, 16);
}

std::string Driver::allowedActions(const std::string& window) {
    return runOn(display, "xprop -id " + window + " _NET_WM_ALLOWED_ACTIONS").second;
}

std::string Driver::name(unsigned long window) {
    std::string out = runOn(display, "xdotool getwindowname " + std::to_string(window)).second;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

QImage Driver::screenshot(const std::string& window) { return decodeXwd(runOn(display, "xwd -silent -id " + window).second); }

void Driver::settle(const std::string& window) {
    // A window mapped but not yet drawn shows one colour (black) as long as it likes.
    const auto drawn = [](const QImage& shot) {
        if (shot.isNull()) return false;
        const QRgb first = shot.pixel(0, 0);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) != first) return true;
        return false;
    };
    // A slower program pauses longer within its drawing.
    const auto interval = std::chrono::milliseconds(300 * process_test::timeScale());
    QImage shown = screenshot(window);
    for (const auto until = deadline(5); std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(interval);
        QImage now = screenshot(window);
        if (now == shown && drawn(now)) return;
        shown = now;
    }
}

bool Driver::endProgram(const std::string& caption) {
    const std::string search = "xdotool search --onlyvisible --name " + shellQuote("^" + caption + "$");
    const std::string pids = runOn(display, search + " getwindowpid %@").second;
    std::istringstream in(pids);
    bool any = false;
    for (int pid = 0; in >> pid;)
        if (pid > 0) any = ::kill(pid, SIGTERM) == 0 || any;
    transcript += "  ended the program of " + caption + "\n";
    return any && waitGone(caption, 10);
}

std::vector<QImage> Driver::screenshotBurst(const std::string& caption, int count) {
    std::vector<QImage> shots;
    // Read straight from the server: a program started for each picture would take most of the time.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return shots;
    }
    // The window as soon as the window manager lists it (a search by a program takes too long).
    const auto atom = [c](const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t clients = atom("_NET_CLIENT_LIST"), netName = atom("_NET_WM_NAME"), utf8 = atom("UTF8_STRING");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t id = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (id == 0 && std::chrono::steady_clock::now() < until) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> list(
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, clients, XCB_ATOM_WINDOW, 0, 1024), nullptr), &std::free);
        if (!list) break;
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
        for (int i = 0; id == 0 && i < xcb_get_property_value_length(list.get()) / 4; ++i) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> name(
                xcb_get_property_reply(c, xcb_get_property(c, 0, windows[i], netName, utf8, 0, 256), nullptr), &std::free);
            if (name && std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                                    std::size_t(xcb_get_property_value_length(name.get()))) == caption)
                id = windows[i];
        }
    }
    for (int i = 0; id != 0 && i < count; ++i) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
        if (!geometry) break;
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, geometry->width, geometry->height, ~0u),
                                nullptr),
            &std::free);
        if (!image || image->depth < 24) break;
        const int bytes = xcb_get_image_data_length(image.get());
        if (bytes < geometry->width * geometry->height * 4) break;
        // 32 bits a pixel, blue first: the layout of a 24-bit true-colour window on this server.
        shots.push_back(QImage(xcb_get_image_data(image.get()), geometry->width, geometry->height, QImage::Format_RGB32).copy());
    }
    xcb_disconnect(c);
    transcript += "  " + std::to_string(shots.size()) + " pictures of " + caption + "\n";
    return shots;
}

QImage Driver::screenshotWithFrame(const std::string& window) {
    const QRect client = geometry(window);
    const QImage screen = decodeXwd(runOn(display, "xwd -silent -root").second);
    // The title bar stands above the client area, the borders round it. The screen's picture
    // does not always hold what a window has drawn: its own picture goes on top.
    const QRect area = client.adjusted(-8, -32, 8, 8).intersected(screen.rect());
    QImage framed = screen.copy(area).convertToFormat(QImage::Format_RGB32);
    QPainter painter(&framed);
    painter.drawImage(client.topLeft() - area.topLeft(), screenshot(window));
    return framed;
}

unsigned long windowNumber(const std::string& window) { return window.empty() ? 0 : std::stoul(window); }

int titleBarBoxes(const QImage& framed) {
    // The title bar: the twenty rows above the client area, the boxes at its right end (three boxes
    // and their gaps take some 55 pixels).
    constexpr int clientTop = 32, titleTop = clientTop - 20;
    if (framed.height() <= clientTop + 8 || framed.width() < 100) return 0;
    const int left = framed.width() - 9 - 64, right = framed.width() - 9;
    // Each row against its own colour, the most frequent in the row's right half: the title bar is
    // a gradient.
    std::vector<int> face(static_cast<std::size_t>(clientTop + 8));
    for (int y = titleTop; y < clientTop + 8; ++y) {
        std::map<QRgb, int> counts;
        for (int x = framed.width() / 2; x <= right; ++x) ++counts[framed.pixel(x, y)];
        face[static_cast<std::size_t>(y)] = qGray(
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
    }
    const auto dark = [&](int x, int y) { return qGray(framed.pixel(x, y)) < face[static_cast<std::size_t>(y)] - 30; };
    // A box's sides: dark columns of a box's height within the title bar, which the frame's own
    // edges are not.
    int sides = 0;
    bool previous = false;
    for (int x = left; x <= right; ++x) {
        int run = 0, longest = 0;
        for (int y = titleTop; y < clientTop; ++y) {
            run = dark(x, y) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        // Taller than the title's letters, whose shadows are dark too.
        const bool side = longest >= 12 && longest <= 18 && !dark(x, clientTop + 3) && !dark(x, clientTop + 6);
        if (side && !previous) ++sides;
        previous = side;
    }
    return sides / 2;
}

std::map<std::string, std::string> folderContents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(e.path(), folder).string();
        if (e.is_directory()) {
            contents[relative] = "folder";
        } else {
            const std::string bytes = testing_support::readFile(e.path());
            contents[relative] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
        }
    }
    return contents;
}

}  // namespace setup_test
