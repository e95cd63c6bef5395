// A table's items laid as one short string that holds them all: an item
// inside another points into it, and the rest chain greedily, the longest
// overlap first. Candidates are found by hashes of the items' first bytes
// and a bounded number tried at each position, so the work stays near
// the items' total size however alike they are.
#include "builder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace builder {

namespace {

constexpr std::uint64_t base = 0x100000001b3, mix = 0x9e3779b97f4a7c15;
constexpr std::size_t head = 8;   // bytes after an item's first run that find it
constexpr std::size_t tries = 64; // candidates tried at one position
constexpr std::size_t none = static_cast<std::size_t>(-1);

struct Node {
	const Bytes *bytes;
	std::vector<std::uint64_t> prefix;                 // the hash of the first k bytes, for every k
	std::vector<std::uint32_t> run;                    // how many bytes from each on are alike
	std::size_t inside = none, offset = 0;             // the longer item that holds it, and where
	std::size_t next = none, prev = none, overlap = 0; // its chain, and the bytes shared with prev
	std::size_t first = 0, last = 0;                   // a chain's first item, on its last, and the other way round
	std::size_t at = none;                             // where it stands in the image
};

// Nodes by a key, in the order they were added: one flat table whose
// buckets are ranges of one array, looked up by open addressing. A bucket
// is looked up at nearly every byte of every item, which a map of vectors
// made the most of a large layout's time.
struct Buckets {
	std::vector<std::uint64_t> keys; // by slot
	std::vector<std::size_t> slots;  // by slot: its bucket, or none
	std::vector<std::size_t> begin;  // by bucket: where its nodes start in nodes
	std::vector<std::size_t> live;   // by bucket: how many of them are left
	std::vector<std::size_t> nodes;
	std::size_t shift = 64;
};

std::size_t slot_of(const Buckets &t, std::uint64_t key)
{
	return static_cast<std::size_t>((key * mix) >> t.shift);
}

// The bucket of key, or none.
std::size_t find_bucket(const Buckets &t, std::uint64_t key)
{
	if (t.slots.empty())
		return none;
	for (std::size_t at = slot_of(t, key);; at = (at + 1) & (t.slots.size() - 1)) {
		if (t.slots[at] == none || t.keys[at] == key)
			return t.slots[at];
	}
}

// The table of the (key, node) pairs, each bucket's nodes in the pairs' order.
Buckets make_buckets(const std::vector<std::pair<std::uint64_t, std::size_t>> &pairs)
{
	Buckets t;
	std::size_t size = 2;
	while (size < 2 * pairs.size())
		size *= 2;
	for (std::size_t s = size; s > 1; s /= 2)
		t.shift--;
	t.keys.assign(size, 0);
	t.slots.assign(size, none);
	std::vector<std::size_t> bucket_of(pairs.size());
	for (std::size_t k = 0; k < pairs.size(); k++) {
		std::size_t at = slot_of(t, pairs[k].first);
		while (t.slots[at] != none && t.keys[at] != pairs[k].first)
			at = (at + 1) & (size - 1);
		if (t.slots[at] == none) {
			t.slots[at] = t.live.size();
			t.keys[at] = pairs[k].first;
			t.live.push_back(0);
		}
		bucket_of[k] = t.slots[at];
		t.live[bucket_of[k]]++;
	}
	t.begin.assign(t.live.size(), 0);
	for (std::size_t b = 1; b < t.live.size(); b++)
		t.begin[b] = t.begin[b - 1] + t.live[b - 1];
	std::vector<std::size_t> filled(t.live.size(), 0);
	t.nodes.resize(pairs.size());
	for (std::size_t k = 0; k < pairs.size(); k++)
		t.nodes[t.begin[bucket_of[k]] + filled[bucket_of[k]]++] = pairs[k].second;
	return t;
}

struct Items {
	std::vector<Node> nodes;
	std::vector<std::uint64_t> powers;
	// Nodes by their first k bytes, k up to the end of their first run and
	// head bytes more: so a run of one byte that many items begin with
	// does not put them all in one bucket.
	Buckets starts;
	// The first byte of each node, and its first two where it has two:
	// bytes that start no node need no look in starts.
	std::vector<bool> first_one = std::vector<bool>(256), first_two = std::vector<bool>(65536);
};

std::size_t size_of(const Items &s, std::size_t n)
{
	return s.nodes[n].bytes->size();
}

std::uint64_t key(const Items &s, std::size_t n, std::size_t from, std::size_t to)
{
	const std::vector<std::uint64_t> &p = s.nodes[n].prefix;
	return (p[to] - p[from] * s.powers[to - from]) * mix + (to - from);
}

// The bytes of node n from from on that find the nodes starting so.
std::size_t window(const Items &s, std::size_t n, std::size_t from)
{
	return std::min<std::size_t>(size_of(s, n) - from, s.nodes[n].run[from] + head);
}

// Whether node a's bytes from..from+length are node b's first length bytes.
bool starts_with(const Items &s, std::size_t a, std::size_t from, std::size_t b, std::size_t length)
{
	return key(s, a, from, from + length) == key(s, b, 0, length) &&
	       std::memcmp(s.nodes[a].bytes->data() + from, s.nodes[b].bytes->data(), length) == 0;
}

bool placed(const Node &n)
{
	return n.inside != none || n.prev != none;
}

// The bucket of the nodes starting as node n's bytes from..from+length,
// or none when it holds none.
std::size_t bucket(const Items &s, std::size_t n, std::size_t from, std::size_t length)
{
	const std::uint8_t *b = s.nodes[n].bytes->data() + from;
	if (length == 0 || (length == 1 ? !s.first_one[b[0]] : !s.first_two[b[0] * 256u + b[1]]))
		return none;
	std::size_t found = find_bucket(s.starts, key(s, n, from, from + length));
	return found == none || s.starts.live[found] == 0 ? none : found;
}

// Calls try_one on the live nodes of a bucket of starts, at most tries of
// them, until it returns true; nodes already placed leave the bucket, the
// last one taking their place.
template <typename Try>
void each_candidate(Items &s, std::size_t bucket, Try try_one)
{
	std::size_t *in = s.starts.nodes.data() + s.starts.begin[bucket];
	std::size_t &size = s.starts.live[bucket];
	std::size_t tried = 0;
	for (std::size_t k = 0; k < size && tried < tries;) {
		if (placed(s.nodes[in[k]])) {
			in[k] = in[--size];
			continue;
		}
		tried++;
		if (try_one(in[k++]))
			return;
	}
}

// Each node that is the tail of a longer one, then each that stands inside
// a longer one past its first run, found where its first bytes are.
void find_inside(Items &s)
{
	std::vector<std::pair<std::uint64_t, std::size_t>> pairs;
	// Only a tail as long as some node can be one: the others need no look.
	std::vector<bool> sizes(s.powers.size());
	for (std::size_t a = 0; a < s.nodes.size(); a++) {
		pairs.emplace_back(key(s, a, 0, size_of(s, a)), a);
		sizes[size_of(s, a)] = true;
	}
	const Buckets whole = make_buckets(pairs);
	for (std::size_t b = 0; b < s.nodes.size(); b++)
		for (std::size_t size = size_of(s, b), p = 1; p < size; p++) {
			if (!sizes[size - p])
				continue;
			std::size_t found = find_bucket(whole, key(s, b, p, size));
			if (found == none)
				continue;
			for (std::size_t k = 0; k < whole.live[found]; k++) {
				std::size_t a = whole.nodes[whole.begin[found] + k];
				if (s.nodes[a].inside == none && starts_with(s, b, p, a, size - p)) {
					s.nodes[a].inside = b;
					s.nodes[a].offset = p;
				}
			}
		}
	for (std::size_t b = 0; b < s.nodes.size(); b++) {
		std::size_t size = size_of(s, b);
		for (std::size_t p = 0; p < size; p++) {
			std::size_t in = bucket(s, b, p, window(s, b, p));
			if (in != none)
				each_candidate(s, in, [&](std::size_t a) {
					std::size_t length = size_of(s, a);
					if (a == b || length >= size || length > size - p ||
					    !starts_with(s, b, p, a, length))
						return false;
					s.nodes[a].inside = b;
					s.nodes[a].offset = p;
					return true;
				});
		}
	}
}

// The bucket of nodes whose first bytes are node a's last length.
std::size_t bucket_after(const Items &s, std::size_t a, std::size_t length)
{
	std::size_t from = size_of(s, a) - length;
	return bucket(s, a, from, std::min(length, window(s, a, from)));
}

// Chains the nodes that stand inside no other, the longest overlap first.
void chain(Items &s)
{
	struct Overlap {
		std::size_t length, a;
	};
	std::vector<Overlap> overlaps;
	for (std::size_t a = 0; a < s.nodes.size(); a++)
		if (s.nodes[a].inside == none)
			for (std::size_t length = size_of(s, a) - 1; length > 0; length--)
				if (bucket_after(s, a, length) != none)
					overlaps.push_back({length, a});
	std::stable_sort(overlaps.begin(), overlaps.end(),
	                 [](const Overlap &x, const Overlap &y) { return x.length > y.length; });
	for (const Overlap &o : overlaps) {
		Node &a = s.nodes[o.a];
		std::size_t in = a.next == none ? bucket_after(s, o.a, o.length) : none;
		if (in == none)
			continue;
		each_candidate(s, in, [&](std::size_t b) {
			if (b == o.a || a.first == b || size_of(s, b) <= o.length ||
			    !starts_with(s, o.a, size_of(s, o.a) - o.length, b, o.length))
				return false;
			std::size_t first = a.first, last = s.nodes[b].last;
			a.next = b;
			s.nodes[b].prev = o.a;
			s.nodes[b].overlap = o.length;
			s.nodes[last].first = first;
			s.nodes[first].last = last;
			return true;
		});
	}
}

// The hashes of the nodes' bytes, then which stand inside others and
// how the rest chain.
void find_overlaps(Items &s, std::size_t longest)
{
	s.powers.assign(longest + 1, 1);
	for (std::size_t k = 1; k <= longest; k++)
		s.powers[k] = s.powers[k - 1] * base;
	std::vector<std::pair<std::uint64_t, std::size_t>> starts;
	for (std::size_t n = 0; n < s.nodes.size(); n++) {
		const Bytes &b = *s.nodes[n].bytes;
		std::vector<std::uint64_t> &p = s.nodes[n].prefix;
		std::vector<std::uint32_t> &run = s.nodes[n].run;
		p.assign(b.size() + 1, 0);
		run.assign(b.size(), 1);
		for (std::size_t k = 0; k < b.size(); k++)
			p[k + 1] = p[k] * base + b[k] + 1;
		for (std::size_t k = b.size() - 1; k-- > 0;)
			if (b[k] == b[k + 1])
				run[k] = run[k + 1] + 1;
		for (std::size_t k = 1; k <= window(s, n, 0); k++)
			starts.emplace_back(key(s, n, 0, k), n);
		s.first_one[b[0]] = true;
		if (window(s, n, 0) >= 2)
			s.first_two[b[0] * 256u + b[1]] = true;
	}
	s.starts = make_buckets(starts);
	find_inside(s);
	chain(s);
}

}

std::vector<std::size_t> store_overlapping(Bytes &image, Stored &pool, const std::vector<const Bytes *> &items)
{
	// Identical items are one node; one that earlier tables stored stays there.
	std::vector<std::size_t> where(items.size(), image.size()), node_of(items.size(), none);
	std::unordered_map<std::uint64_t, std::vector<std::size_t>> whole;
	Items s;
	std::size_t longest = 0;
	for (std::size_t i = 0; i < items.size(); i++) {
		const Bytes &item = *items[i];
		if (item.empty())
			continue;
		std::vector<std::size_t> &same = whole[bytes_hash(item, true) * mix + item.size()];
		for (std::size_t n : same)
			if (*s.nodes[n].bytes == item)
				node_of[i] = n;
		if (node_of[i] != none)
			continue;
		where[i] = find_stored(image, pool, item);
		if (where[i] != not_stored)
			continue;
		node_of[i] = s.nodes.size();
		same.push_back(s.nodes.size());
		Node &n = s.nodes.emplace_back();
		n.bytes = &item;
		n.first = n.last = node_of[i];
		longest = std::max(longest, item.size());
	}

	// A node alone stands inside no other and shares no bytes with one.
	if (s.nodes.size() > 1)
		find_overlaps(s, longest);

	// Each chain appended, then each node inside another, the longest first.
	for (std::size_t f = 0; f < s.nodes.size(); f++) {
		if (placed(s.nodes[f]))
			continue;
		std::size_t start = image.size();
		for (std::size_t n = f; n != none; n = s.nodes[n].next) {
			const Bytes &b = *s.nodes[n].bytes;
			s.nodes[n].at = image.size() - s.nodes[n].overlap;
			image.insert(image.end(), b.begin() + static_cast<std::ptrdiff_t>(s.nodes[n].overlap), b.end());
		}
		keep_tails(pool, Bytes(image.begin() + static_cast<std::ptrdiff_t>(start), image.end()), start);
	}
	std::vector<std::size_t> inner;
	for (std::size_t n = 0; n < s.nodes.size(); n++)
		if (s.nodes[n].inside != none)
			inner.push_back(n);
	std::stable_sort(inner.begin(), inner.end(),
	                 [&](std::size_t a, std::size_t b) { return size_of(s, a) > size_of(s, b); });
	for (std::size_t n : inner)
		s.nodes[n].at = s.nodes[s.nodes[n].inside].at + s.nodes[n].offset;
	for (std::size_t i = 0; i < items.size(); i++)
		if (node_of[i] != none)
			where[i] = s.nodes[node_of[i]].at;
	return where;
}

}
