// The loaded game database and the run parameters that every lister reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "../writer/output.h"

// Image offsets are 64-bit so that no walk through a file of any size
// can wrap; game addresses are the database's own 16-bit pointers.
using offset_t = std::int64_t;

extern std::FILE *fp;              // input file, open from identification to the end of loading
extern std::uint8_t *stream_bytes; // all of the input before identification: a regular file's
				   // mapping, or the bytes read from anything else; null for a
				   // file read in place and once loaded
extern offset_t stream_size;       // bytes in stream_bytes
extern bool stream_mapped;         // stream_bytes is the file's mapping, not a block of its own
extern int inverse_video;          // 1 with "-i": bracket inverse-video text
extern offset_t offset_header;     // file offset of image byte 0
extern offset_t offset_data;       // game address of image byte 0
extern int screen_width;           // 80 or 40, by variant
extern int bit_order;              // 0: 16-bit values are stored low byte first
extern const std::uint8_t *buffer; // the image
extern offset_t buffer_size;       // bytes in the image, at least 1 once loaded

int read_byte(offset_t pos);
int read_word(offset_t pos);
int check_bit_order();
std::uint8_t *mem_alloc(offset_t size);
std::uint8_t *mem_grow(std::uint8_t *block, offset_t size);
void load_image();
// Unmaps or frees stream_bytes, whichever it is.
void release_stream();
// Closes the input and frees the image and its run parameters, so that a
// second run can follow in the same process (the fuzzer's, the tests').
void release_image();

// Opening a database: the file, its variant, its image. Every kind of run
// that reads one starts here; each failure stops it before anything is
// written to standard output.
void open_database(const char *path);
// The same, unless the file is no EDT file and holds fewer NUL bytes than
// lines, which makes it text: then text holds it whole, a regular file's
// mapping among them (stream_mapped), and false is returned.
bool open_database_or_text(const char *path, std::string_view &text);
// The same, unless the file carries no editor's signature: then bytes
// holds it whole and false is returned.
bool open_database_if_signed(const char *path, std::string_view &bytes);
void read_stream();
const char *last_component(const char *path); // the file name the banner shows
void identify_variant();
int check_file(long offset);
bool has_signature();                      // of some variant, in the bytes read from a stream
bool signed_bytes(std::string_view bytes); // the same, in any bytes
// Fewer NUL bytes than lines: a game source, not an executable.
bool text_like(const std::uint8_t *bytes, std::size_t size);
// The width of the variant whose signature the bytes carry, or 0: the
// same probes as identify_variant, over bytes that any thread holds.
int editor_width(const std::uint8_t *bytes, offset_t size);
offset_t editor_header_at(int width);
offset_t editor_data_address(int width);
// Whether identify_variant would recognise the open input rather than
// stop; if so, the variant's run parameters are set.
bool identified();
// An input that is an archive (open as fp or read as stream_bytes) is
// replaced by the one EDT file it holds, or by the member --member names,
// with input_name naming it; any other input is left as it is.
void open_member(const char *path);
extern const char *member_wanted; // --member PATH, or null
extern const char *input_name;    // the input as the banner names it: the path, or ARCHIVE:MEMBER
