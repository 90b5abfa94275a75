#pragma once

#include "shell/builder.h"

namespace shell {

// File access for the page: whole files, open files by resource id, removal. Bytes travel as Base64 text.
Plugin fs_plugin();

}  // namespace shell
