// A pass on several threads. Pass 1 checks each body line by the line
// alone, so builder threads check the chunks' lines and the calling thread
// hands on what they report in order, with the directives (\area and
// \section, which register) done on the compiler state between them as the
// one-thread loop does them. Pass 2 likewise: once pass 1 has registered every name, what a
// line of pass 2 becomes (its links resolved, the line as stored, what its
// scan reports) depends on the names and on the line alone; only the
// section buffer and the help file depend on the order. So one thread reads
// the source in chunks of whole logical lines, builder threads turn each
// chunk into its stored lines and its diagnostics, and the calling thread
// takes the chunks in order and does with them what the one-thread loop
// does line by line: headings flush and start sections, stored lines go
// into the section buffer while they fit, diagnostics go to the sink. A
// failure of the reading (a fatal error, a source that changed) comes in
// its place after the lines read before it. A few chunks are in flight at a
// time, so memory does not grow with the source.
#pragma once

namespace helpc {

struct Compiler;

// The loop of the pass begun (c.Scan.Pass) over the source attached, on
// `builders` builder threads beside the reader and the calling thread; it
// leaves the compiler state as the one-thread loop leaves it. False, with
// nothing read, when the threads cannot be had (the one-thread loop must
// run instead).
bool RunPassThreaded(Compiler& c, int builders);

}  // namespace helpc
