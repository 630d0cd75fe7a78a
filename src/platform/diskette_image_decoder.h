// The decoder run in the confined child: a diskette image that is
// compressed, kept in an archive or recorded as sectors, made plain.
#pragma once

namespace vorplex {

// A ChildDecoder. A compressed stream is decompressed; of an archive (zip,
// 7z, tar, compressed or not) the one member that is a diskette image is
// taken, and none or more than one is a failure; a sector image, alone or
// so found, is turned into its plain image. `input_fd` is known not to be a
// plain FAT volume as it stands. What goes to `output_fd` is the reads that
// listing its root directory makes of the plain image, as
// RecordingImageSource writes them.
bool DecodeDisketteImage(int input_fd, int member_fd, int image_fd,
                         int output_fd);

}  // namespace vorplex
