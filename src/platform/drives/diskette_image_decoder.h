// The decoder run in the confined child: a diskette image that is
// compressed, kept in an archive or recorded as sectors, made plain.
#pragma once

#include "platform/drives/decoding_child.h"

namespace vorplex {

// A ChildDecoder. A compressed stream is decompressed, and every check it
// carries verified to its end; of an archive (zip,
// 7z, tar, compressed or not) the one member that is a diskette image is
// taken, and none or more than one is a failure; a sector image, alone or
// so found, is turned into its plain image. The input is known not to be a
// plain FAT volume as it stands. What goes to the output is the whole plain
// image with the layers taken off it, as WriteDecodedImage writes them.
bool DecodeDisketteImage(const DecoderFiles& files);

}  // namespace vorplex
