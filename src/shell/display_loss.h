#pragma once

namespace shell {

// When the X display goes away (the session ends), GDK would end the process at once: instead the program ends as
// at a SIGTERM, its pages first running their step before closing. Call once GTK has opened its display.
void finish_on_display_loss();

}  // namespace shell
