#pragma once
// The heap of the native tool's process, which makes one build and ends.

namespace pipeline {

// Serves large arrays from the heap, on huge pages where the system gives them on request, and keeps freed
// memory for the next array: a build of a large mesh otherwise spends most of its time on the first write to
// each new 4 KiB page. Called first in main.
void useLargePages();

}  // namespace pipeline
