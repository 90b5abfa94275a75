#pragma once

#include "shell/builder.h"

namespace shell {

// File access for the page: whole files, open files by resource id, removal. Bytes travel as they are: a read
// answers an ArrayBuffer, a write carries its bytes beside its arguments.
Plugin fs_plugin();

}  // namespace shell
