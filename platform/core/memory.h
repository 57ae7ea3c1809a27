// Fresh memory costs a page fault for every 4 KB page first touched, which on a virtual machine can cost
// more than filling it; a buffer of several megabytes (a file read whole, a picture's pixels) asks for 2 MB
// pages where the system gives them on request.
#pragma once
#include <cstddef>

// Advises the whole 2 MB blocks inside [p, p + bytes) to be backed by 2 MB pages; the rest keeps small
// pages. Call it before the memory is first touched.
void AdviseHugePages(void* p, size_t bytes);
