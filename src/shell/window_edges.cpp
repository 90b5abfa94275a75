/*
 * Lets the outer pixels of a web view act as the resize border of a frameless window.
 * watch_pointer attaches one Pointer record to the view and connects the handlers that share it:
 * motion picks the edge and swaps the cursor, leaving restores it, and a press starts the resize.
 * Events the border claims return TRUE and do not reach the page. The geometry sits in
 * resize_edge_at, which needs no window.
 */
#include "shell/window_edges.h"

namespace shell {
namespace {

constexpr const char* kPointerKey = "ramu-pointer";

struct Pointer {
  GtkWindow* window;
  std::optional<GdkPoint> press;
  bool cursor_set = false;  // the view shows a resize cursor of ours instead of the page's
  GdkCursor* page_cursor = nullptr;
};

// Runs when the view drops its data. A page cursor is still held here if the view goes while a
// resize cursor is shown.
void free_pointer(gpointer data) {
  auto* pointer = static_cast<Pointer*>(data);
  if (pointer->page_cursor) g_object_unref(pointer->page_cursor);
  delete pointer;
}

const char* cursor_name(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH: return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
    case GDK_WINDOW_EDGE_WEST: return "w-resize";
    case GDK_WINDOW_EDGE_EAST: return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
  }
  return "default";
}

// The edge under a pointer at screen position (x_root, y_root); none while the window cannot be resized by
// hand (fixed size, frame of its own, maximised, fullscreen or tiled).
std::optional<GdkWindowEdge> edge_under(GtkWindow* window, double x_root, double y_root) {
  // A window not yet realized has no GdkWindow and so no edges.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk || !gtk_window_get_resizable(window) || gtk_window_get_decorated(window)) return std::nullopt;
  const auto whole = GdkWindowState(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED);
  if (gdk_window_get_state(gdk) & whole) return std::nullopt;
  int left = 0;
  int top = 0;
  gdk_window_get_origin(gdk, &left, &top);
  // Screen positions become window positions: x_root 103 with the window's left side at 100 gives
  // x 3.
  return resize_edge_at(x_root - left, y_root - top, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
}

// Saves the page's cursor on entering the border and puts it back on leaving it, when edge is
// empty.
void show_cursor(GtkWidget* view, Pointer& pointer, std::optional<GdkWindowEdge> edge) {
  GdkWindow* gdk = gtk_widget_get_window(view);
  if (!gdk) return;
  if (!edge) {
    if (!pointer.cursor_set) return;
    gdk_window_set_cursor(gdk, pointer.page_cursor);
    if (pointer.page_cursor) g_object_unref(pointer.page_cursor);
    pointer.page_cursor = nullptr;
    pointer.cursor_set = false;
    return;
  }
  // Saved only on the first step into the border: going from one edge to the next would otherwise
  // store our own resize cursor as the page's. GDK lends the cursor, so a reference is taken; null
  // means that the page had set none.
  if (!pointer.cursor_set) {
    pointer.page_cursor = gdk_window_get_cursor(gdk);
    if (pointer.page_cursor) g_object_ref(pointer.page_cursor);
    pointer.cursor_set = true;
  }
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gdk), cursor_name(*edge));
  gdk_window_set_cursor(gdk, cursor);
  if (cursor) g_object_unref(cursor);
}

// Motion over the border is the window's, not the page's.
gboolean on_motion(GtkWidget* view, GdkEventMotion* event, gpointer data) {
  auto& pointer = *static_cast<Pointer*>(data);
  std::optional<GdkWindowEdge> edge;
  // With the primary button held, edge stays empty, so a drag begun in the page, such as a text
  // selection, is not cut off at the border.
  if (!(event->state & GDK_BUTTON1_MASK)) edge = edge_under(pointer.window, event->x_root, event->y_root);
  show_cursor(view, pointer, edge);
  return edge ? TRUE : FALSE;
}

gboolean on_leave(GtkWidget* view, GdkEventCrossing*, gpointer data) {
  show_cursor(view, *static_cast<Pointer*>(data), std::nullopt);
  return FALSE;
}

gboolean on_press(GtkWidget* view, GdkEventButton* event, gpointer data) {
  auto& pointer = *static_cast<Pointer*>(data);
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  // Stored before the edge is looked up, so last_press also knows presses that go on to the page.
  pointer.press = GdkPoint{static_cast<int>(event->x_root), static_cast<int>(event->y_root)};
  const auto edge = edge_under(pointer.window, event->x_root, event->y_root);
  // Double and triple clicks arrive as additional events of another type: over the border they are
  // kept from the page but start no second drag.
  if (!edge || event->type != GDK_BUTTON_PRESS) return edge ? TRUE : FALSE;
  // The page's cursor is restored before the window manager takes over the pointer.
  show_cursor(view, pointer, std::nullopt);
  gtk_window_begin_resize_drag(pointer.window, *edge, static_cast<gint>(event->button), pointer.press->x,
                               pointer.press->y, event->time);
  return TRUE;
}

}  // namespace

// Corners are tested before plain sides. In an 800 x 600 window, (3, 10) is in the west border and
// within 16 of the top, so it gives north-west; (3, 16) gives west and (795, 300) east. In a
// window too small to keep the borders apart, the earlier test wins.
std::optional<GdkWindowEdge> resize_edge_at(double x, double y, int width, int height) {
  const bool west = x < kResizeBorder;
  const bool east = x >= width - kResizeBorder;
  const bool north = y < kResizeBorder;
  const bool south = y >= height - kResizeBorder;
  if (!west && !east && !north && !south) return std::nullopt;
  // Near a corner either side of it resizes both ways.
  const bool near_west = x < kResizeCorner;
  const bool near_east = x >= width - kResizeCorner;
  const bool near_north = y < kResizeCorner;
  const bool near_south = y >= height - kResizeCorner;
  if ((north && near_west) || (west && near_north)) return GDK_WINDOW_EDGE_NORTH_WEST;
  if ((north && near_east) || (east && near_north)) return GDK_WINDOW_EDGE_NORTH_EAST;
  if ((south && near_west) || (west && near_south)) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if ((south && near_east) || (east && near_south)) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (north) return GDK_WINDOW_EDGE_NORTH;
  if (south) return GDK_WINDOW_EDGE_SOUTH;
  return west ? GDK_WINDOW_EDGE_WEST : GDK_WINDOW_EDGE_EAST;
}

// Call this once per view: setting the key again would free the record that the handlers connected
// first still use.
void watch_pointer(GtkWindow* window, WebKitWebView* view) {
  auto* pointer = new Pointer{window, std::nullopt};
  // The view owns the record from here on and frees it through free_pointer.
  g_object_set_data_full(G_OBJECT(view), kPointerKey, pointer, free_pointer);
  gtk_widget_add_events(GTK_WIDGET(view), GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), pointer);
  g_signal_connect(view, "leave-notify-event", G_CALLBACK(on_leave), pointer);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), pointer);
}

// Empty for a view that is not watched or has had no primary press yet; otherwise the press stays
// stored until the next one.
std::optional<GdkPoint> last_press(WebKitWebView* view) {
  const auto* pointer = static_cast<const Pointer*>(g_object_get_data(G_OBJECT(view), kPointerKey));
  return pointer ? pointer->press : std::nullopt;
}

}  // namespace shell
