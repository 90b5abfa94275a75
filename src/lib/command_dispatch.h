#pragma once

#include "shell/invocation.h"

namespace host {

// The program's own commands: runs a call whose name is in the table (exactly, letter case counting) and
// returns true; any other name is left to the shell.
bool command_dispatch(shell::Invocation& call);

}  // namespace host
