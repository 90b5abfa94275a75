#include "shell/display_loss.h"

#include <iostream>
#include <string>
#include <vector>

#include "shell/messages.h"
#include "shell/shutdown.h"

// Last: Xlib defines macros (Status among them) that the shell's own headers would meet.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace shell {
namespace {

bool g_display_lost = false;

gboolean quit_after_display_loss(gpointer) {
  quit_application();
  return G_SOURCE_REMOVE;
}

// Called by Xlib inside whatever call found the connection gone, GDK's event check among them: the program's end
// is only queued here, and the call returns to Xlib, whose later calls on the lost display do nothing.
int on_display_lost(Display*) {
  if (g_display_lost) return 0;
  g_display_lost = true;
  std::cerr << kDisplayLost << '\n';
  g_idle_add(quit_after_display_loss, nullptr);
  return 0;
}

// In place of Xlib's own, which would end the process before the pages have run their step.
void go_on(Display*, void*) {}

}  // namespace

void finish_on_display_loss() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  XSetIOErrorHandler(on_display_lost);
  XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display), go_on, nullptr);
}

}  // namespace shell
