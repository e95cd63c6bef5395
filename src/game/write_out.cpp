// OUT as Unix tools write it. A regular file is replaced whole through a
// temporary file beside the file its links finally name, so that a failed
// write leaves it as it was and the links stay links; a pipe, device or
// socket cannot be replaced, so it gets the bytes, which are all built by
// the time they are written.
#include "write_out.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../writer/output.h"

namespace builder {

namespace {

constexpr int link_hops = 40; // as the kernel allows, before ELOOP

// "-" is standard output as OUT, standard input as an input.
bool stat_of(const char *path, int standard, struct stat &st)
{
	return std::strcmp(path, "-") == 0 ? fstat(standard, &st) == 0 : stat(path, &st) == 0;
}

bool same_node(const struct stat &a, const struct stat &b)
{
	return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string folder_of(const std::string &path)
{
	std::size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

// The name OUT's chain of links finally leads to, which may not exist yet.
bool follow_links(const char *out, std::string &final, int &error)
{
	final = out;
	for (int hop = 0;; hop++) {
		struct stat st;
		if (lstat(final.c_str(), &st) != 0) {
			error = errno;
			return errno == ENOENT;
		}
		if (!S_ISLNK(st.st_mode))
			return true;
		if (hop == link_hops) {
			error = ELOOP;
			return false;
		}
		std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
		ssize_t n = readlink(final.c_str(), target.data(), target.size());
		if (n < 0 || static_cast<std::size_t>(n) == target.size()) {
			error = n < 0 ? errno : ENAMETOOLONG;
			return false;
		}
		target.resize(static_cast<std::size_t>(n));
		final = target.starts_with('/') ? target : folder_of(final) + "/" + target;
	}
}

bool write_all(int fd, const Bytes &file)
{
	for (std::size_t done = 0; done < file.size();) {
		ssize_t n = write(fd, file.data() + done, file.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		done += static_cast<std::size_t>(n);
	}
	return true;
}

bool failed(std::string &why, int error)
{
	why = std::strerror(error);
	return false;
}

// A socket cannot be opened by its name; one that the run holds open, as
// standard output reached through /dev/stdout, is written through that.
int open_socket(const struct stat &node)
{
	for (int fd = 0; fd < 1024; fd++) {
		struct stat st;
		if (fstat(fd, &st) == 0 && same_node(st, node))
			return dup(fd);
	}
	errno = ENXIO;
	return -1;
}

bool write_directly(const char *out, const struct stat &node, const Bytes &file, std::string &why)
{
	int fd = open(out, O_WRONLY | O_NOCTTY | O_CLOEXEC | (S_ISREG(node.st_mode) ? O_TRUNC : 0));
	if (fd < 0 && errno == ENXIO && S_ISSOCK(node.st_mode))
		fd = open_socket(node);
	if (fd < 0)
		return failed(why, errno);
	if (isatty(fd)) {
		close(fd);
		why = "it is a terminal, which takes no database";
		return false;
	}
	bool written = write_all(fd, file);
	int error = errno;
	if (close(fd) != 0 && written) {
		written = false;
		error = errno;
	}
	return written || failed(why, error);
}

// The file is in place once renamed; a folder that cannot be synced (some
// file systems refuse it) leaves it there all the same.
void sync_folder(const std::string &folder)
{
	int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd >= 0) {
		fsync(fd);
		close(fd);
	}
}

// The temporary file takes the old file's mode, and run as root its owner
// and group, before it takes its place.
bool replace(const std::string &final, const struct stat *old, const Bytes &file, std::string &why)
{
	// A signal that ends the run waits until the temporary file has gone,
	// renamed or removed.
	sigset_t ending, before;
	sigemptyset(&ending);
	for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXFSZ})
		sigaddset(&ending, sig);
	sigprocmask(SIG_BLOCK, &ending, &before);
	std::string folder = folder_of(final), temp = folder + "/.morvel-XXXXXX";
	int fd = mkostemp(temp.data(), O_CLOEXEC);
	if (fd < 0) {
		int error = errno;
		sigprocmask(SIG_SETMASK, &before, nullptr);
		if (error == EACCES || error == EPERM || error == EROFS) {
			why = "the folder " + folder + " cannot be written";
			return false;
		}
		return failed(why, error);
	}
	mode_t mode;
	if (old != nullptr) {
		mode = old->st_mode & 07777;
	} else {
		mode_t mask = umask(0);
		umask(mask);
		mode = 0666 & ~mask;
	}
	// On the disk before it takes the old file's name, and the name on the
	// disk after, so that a crash leaves the old file or the new one.
	bool written = (old == nullptr || geteuid() != 0 || fchown(fd, old->st_uid, old->st_gid) == 0) &&
	               fchmod(fd, mode) == 0 && write_all(fd, file) && fsync(fd) == 0;
	int error = errno;
	if (close(fd) != 0 && written) {
		written = false;
		error = errno;
	}
	if (written && std::rename(temp.c_str(), final.c_str()) != 0) {
		written = false;
		error = errno;
	}
	if (!written)
		unlink(temp.c_str());
	sigprocmask(SIG_SETMASK, &before, nullptr);
	if (written)
		sync_folder(folder);
	return written || failed(why, error);
}

}

bool same_file(const char *out, const char *in)
{
	struct stat x, y;
	if (std::strcmp(out, in) == 0 && std::strcmp(out, "-") != 0)
		return true;
	return stat_of(out, 1, x) && stat_of(in, 0, y) && same_node(x, y);
}

bool write_out(const char *out, const Bytes &file, std::string &why)
{
	if (std::strcmp(out, "-") == 0) {
		if (out_to_terminal()) {
			why = "it is a terminal, which takes no database";
			return false;
		}
		out_data(reinterpret_cast<const char *>(file.data()), file.size());
		return out_drain() || failed(why, errno);
	}
	struct stat node;
	bool exists = stat(out, &node) == 0;
	if (!exists && errno != ENOENT)
		return failed(why, errno);
	if (exists && S_ISDIR(node.st_mode))
		return failed(why, EISDIR);
	if (exists && !S_ISREG(node.st_mode))
		return write_directly(out, node, file, why);
	std::string final;
	int error = 0;
	if (!follow_links(out, final, error) && error != ENOENT)
		return failed(why, error);
	struct stat at;
	bool named = lstat(final.c_str(), &at) == 0;
	// A link of /proc that leads to a file no name reaches.
	if (exists && !(named && same_node(at, node)))
		return write_directly(out, node, file, why);
	return replace(final, exists ? &node : nullptr, file, why);
}

}
