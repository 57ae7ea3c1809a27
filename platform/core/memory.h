// How the program's heap is kept: one policy for the whole program, set when the host starts and applied
// again where a stretch of the game ends and its memory is no longer wanted.
#pragma once
#include <cstddef>

// Large freed buffers stay in the one shared heap, to be reused by the next load (the loading service's
// start, at the host's start).
void KeepLargeBuffersInTheHeap();

// Hands the heap's free pages back to the system. For the end of a battle: what it loaded is freed by
// then, and without this the heap keeps every page it ever held, so each battle adds to the resident size.
void GiveBackFreedMemory();

// How many times the program has given memory back, so that a test can see who does.
unsigned long FreedMemoryGivenBackCount();

// Fresh memory costs a page fault for every 4 KB page first touched, which on a virtual machine can cost
// more than filling it; a buffer of several megabytes (a file read whole, a picture's pixels) asks for 2 MB
// pages where the system gives them on request. Advises the whole 2 MB blocks inside [p, p + bytes) to be
// backed by 2 MB pages; the rest keeps small pages. Call it before the memory is first touched.
void AdviseHugePages(void* p, size_t bytes);
