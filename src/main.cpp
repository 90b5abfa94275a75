#include "lib/run.h"

int main(int argc, char** argv) { return host::run(argc, argv); }
