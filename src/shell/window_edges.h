#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

// A frameless window's border, made of the outer pixels of its web view: a press there resizes the window
// through the window manager, and the pointer shows the resize cursor of that edge. Main thread only.
namespace shell {

// Width of the border along each side, and the length from a corner along either side that resizes both ways.
inline constexpr int kResizeBorder = 5;
inline constexpr int kResizeCorner = 16;

// The edge that a press at (x, y) inside a width x height window resizes, or nothing inside the border.
std::optional<GdkWindowEdge> resize_edge_at(double x, double y, int width, int height);

// Watches the view's pointer: resize edges for a frameless resizable window, and for every window the screen
// position of the last primary-button press.
void watch_pointer(GtkWindow* window, WebKitWebView* view);

// Screen position of the last primary-button press into the view, where a move of its window starts.
std::optional<GdkPoint> last_press(WebKitWebView* view);

}  // namespace shell
