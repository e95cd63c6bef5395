/*
 * Cuts a stream of bytes into messages, each a header block with a Content-Length and a body of
 * that many bytes, and writes messages in the same form. Input is appended to pending, and each
 * step of read_frame erases from the front what it has used, so bytes read ahead wait there for
 * the next call. After a refusal, skipping or resync tells the next call what to pass over, so
 * that reading can go on.
 */
#include "framing.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "../writer/output.h"

namespace lsp {

namespace {

constexpr std::size_t chunk = 1 << 16;
constexpr std::string_view header_start = "Content-";
constexpr std::string_view header_end = "\r\n\r\n";

bool fill(stream_in &in)
{
	if (in.ended)
		return false;
	char bytes[chunk];
	std::size_t n = in.read(in.context, bytes, sizeof bytes);
	// A read of zero bytes counts as the end for good: ended keeps read from being called again.
	if (n == 0) {
		in.ended = true;
		return false;
	}
	in.pending.append(bytes, n);
	return true;
}

bool blank_only(std::string_view s)
{
	return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Passes over what is left of a refused body without keeping any of it.
bool pass_refused(stream_in &in)
{
	while (in.skipping > 0) {
		if (in.pending.empty() && !fill(in))
			return false;
		// With 100 bytes to skip and 30 pending, all 30 go and 70 wait for the next fill. The
		// minimum is taken in 64 bits because skipping can be as large as UINT64_MAX.
		std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(in.skipping, in.pending.size()));
		in.pending.erase(0, n);
		in.skipping -= n;
	}
	return true;
}

bool same_char(char x, char y)
{
	return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
}

// Where the next header starts, its names in any case.
std::size_t header_at(const std::string &s)
{
	auto at = std::search(s.begin(), s.end(), header_start.begin(), header_start.end(), same_char);
	return at == s.end() ? std::string::npos : static_cast<std::size_t>(at - s.begin());
}

// Drops what stands before the next header; false at the end of the input
// with none. Bytes other than blanks there are reported once.
bool find_header(stream_in &in, bool &junk)
{
	for (;;) {
		std::size_t k = header_at(in.pending);
		// Without a match the last 7 bytes stay, since they may begin a "Content-" whose rest has
		// not been read yet.
		std::size_t drop = k != std::string::npos
		                           ? k
		                           : in.pending.size() - std::min(in.pending.size(), header_start.size() - 1);
		junk = junk || !blank_only(std::string_view(in.pending).substr(0, drop));
		in.pending.erase(0, drop);
		if (k != std::string::npos)
			return true;
		if (!fill(in)) {
			junk = junk || !blank_only(in.pending);
			in.pending.clear();
			return false;
		}
	}
}

bool same_name(std::string_view a, std::string_view b)
{
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_char);
}

std::string_view trimmed(std::string_view s)
{
	while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
		s.remove_prefix(1);
	while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
		s.remove_suffix(1);
	return s;
}

// The body's length from a header block; an empty why when it is sound.
// A length past any that fits is kept as the largest.
std::uint64_t content_length(std::string_view block, std::string &why)
{
	bool found = false;
	std::uint64_t length = 0;
	while (!block.empty()) {
		std::size_t end = block.find("\r\n");
		std::string_view line = block.substr(0, end);
		block.remove_prefix(end == std::string_view::npos ? block.size() : end + 2);
		std::size_t colon = line.find(':');
		if (colon == std::string_view::npos) {
			why = "a header line without ':'";
			return 0;
		}
		if (!same_name(trimmed(line.substr(0, colon)), "Content-Length"))
			continue;
		std::string_view value = trimmed(line.substr(colon + 1));
		// On overflow from_chars leaves length unchanged, so the largest value is set by hand, and
		// read_frame then refuses it as too large.
		auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), length);
		if (error == std::errc::result_out_of_range)
			length = UINT64_MAX;
		else if (error != std::errc() || at != value.data() + value.size() || value.empty() ||
		         value[0] == '-') {
			why = "Content-Length is not a number";
			return 0;
		}
		found = true;
	}
	if (!found)
		why = "a header without Content-Length";
	return length;
}

}

frame read_frame(stream_in &in, std::string &body, std::string &why)
{
	if (!pass_refused(in))
		return frame::ended;
	bool junk = false;
	bool found = find_header(in, junk);
	// Stray bytes are reported before the header behind them, which stays in pending for the next
	// call. After a bad header they pass in silence, as leftovers of a fault already reported.
	if (junk && !in.resync) {
		why = "bytes outside a message";
		return frame::bad_header;
	}
	in.resync = false;
	if (!found)
		return frame::ended;
	std::size_t end;
	while ((end = in.pending.find(header_end)) == std::string::npos) {
		if (in.pending.size() > max_header || !fill(in)) {
			why = in.ended ? "the input ended inside a header" : "a header longer than 8192 bytes";
			in.pending.erase(0, 1); // the next header is after this one's start
			in.resync = true;
			return frame::bad_header;
		}
	}
	// One fill can bring 64 KiB, so an overlong header may arrive together with its end and leave
	// the loop untested.
	if (end > max_header) {
		why = "a header longer than 8192 bytes";
		in.pending.erase(0, 1);
		in.resync = true;
		return frame::bad_header;
	}
	// content_length reports a fault only through why, so text left from an earlier call would
	// pass for one.
	why.clear();
	std::uint64_t length = content_length(std::string_view(in.pending).substr(0, end), why);
	in.pending.erase(0, end + header_end.size());
	if (!why.empty()) {
		in.resync = true;
		return frame::bad_header;
	}
	// Tested before the body is awaited, so an oversized one is never gathered in pending. The
	// header is already erased, so skipping counts from the body's first byte.
	if (length > max_body) {
		why = "a message of " + std::to_string(length) + " bytes is over the limit of 64 MiB";
		in.skipping = length;
		return frame::too_large;
	}
	// Input that ends inside a body gives no message, and body keeps its old content.
	while (in.pending.size() < length)
		if (!fill(in))
			return frame::ended;
	body.assign(in.pending, 0, static_cast<std::size_t>(length));
	in.pending.erase(0, static_cast<std::size_t>(length));
	return frame::message;
}

bool write_frame(const std::string &body)
{
	std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
	out_data(header.data(), header.size());
	out_data(body.data(), body.size());
	return out_drain();
}

}
