/*
 * Carries out the page's file commands: the arguments become an absolute path inside the call's
 * scopes, and the outcome goes back as a result or a failure text. Some commands work on a path
 * alone; open and open_read instead put a descriptor into the shared ResourceTable and answer its
 * id, which read, write and seek take from then on. The plug-in's setup creates that table, so it
 * has to run before the first command. Arguments that cannot be used are thrown as ArgumentError,
 * while errors of the file system come back as failure results.
 */
#include "shell/fs_plugin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <variant>

#include "shell/access.h"
#include "shell/args.h"
#include "shell/base_dirs.h"
#include "shell/resources.h"
#include "util/fd_io.h"
#include "util/file_replace.h"
#include "util/os_error.h"

namespace shell {
namespace {

// Compares whole segments: "a/../b" is refused although it would stay below the base, while a file
// named "..notes" passes.
bool leaves_base(const std::string& relative) {
  for (const auto& segment : std::filesystem::path(relative)) {
    if (segment == "..") return true;
  }
  return false;
}

// The absolute path the call names: absolute as given, or relative below a base directory (never above it);
// refused when the admitted scopes do not cover it. A call that may create its file gets a missing base
// directory made, as a fresh account has no download folder yet.
std::string target_path(const Invocation& call, bool creates = false) {
  std::string path = arg_path(call, "path");
  const nlohmann::json& options = arg_options(call);
  const auto base = options.find("baseDir");
  // A baseDir that is absent or not an integer leads to the second branch, where only an absolute
  // path is accepted.
  if (base != options.end() && base->is_number_integer()) {
    const auto folder = base_directory(*call.app->config, base->get<long long>());
    if (!folder) throw ArgumentError(format(kUnknownDirectory, base->dump()));
    if (!path.empty() && path.front() == '/') throw ArgumentError(format(kRelativePath, path));
    if (leaves_base(path)) throw ArgumentError(format(kForbiddenPath, path));
    if (creates) {
      std::error_code ignored;  // a folder that cannot be made shows as the failure to create the file
      std::filesystem::create_directories(*folder, ignored);
    }
    path = *folder + "/" + path;
  } else if (path.empty() || path.front() != '/') {
    throw ArgumentError(format(kRelativePath, path));
  }
  // The scopes are compared with the finished path, base directory included, so both ways of
  // naming a file meet the same check.
  if (!path_in_scopes(call.scopes, path)) throw ArgumentError(format(kForbiddenPath, path));
  return path;
}

// The bytes a write carries beside its arguments.
const std::string& data_of(const Invocation& call) {
  // Bytes that are present but empty pass and make a write of length zero; only a call without any
  // is refused. The reference returned belongs to the call and must not outlive it.
  if (!call.data) throw ArgumentError(format(kMissingKey, call.command, "data"));
  return *call.data;
}

const unsigned char* bytes_of(const std::string& data) { return reinterpret_cast<const unsigned char*>(data.data()); }

// The code is an errno value, handed over by value before the formatting can change errno. The
// path may also be a text such as "resource 7", for commands that know only an id.
CommandResult file_error(const char* operation, const std::string& path, int code) {
  return failure(format(kFileError, operation, path, util::os_error_text(code)));
}

CommandResult read_file(const Invocation& call) {
  const std::string path = target_path(call);
  const auto content = util::read_regular_file(path);
  if (const auto* refusal = std::get_if<util::ReadRefusal>(&content)) {
    return failure(format(kFileError, "read", path, refusal->reason));
  }
  return success_bytes(std::get<std::string>(std::move(content)));
}

// A file read in pieces (several at once go through the page's scheme faster than one answer): the pieces come
// from one open file, so a file replaced meanwhile is still read whole as it was.
CommandResult open_read(const Invocation& call) {
  const std::string path = target_path(call);
  auto opened = util::open_regular_file(path);
  if (const auto* refusal = std::get_if<util::ReadRefusal>(&opened)) {
    return failure(format(kFileError, "read", path, refusal->reason));
  }
  auto& file = std::get<util::OpenedFile>(opened);
  // The table is locked only after the file is open, so a slow open does not hold up commands on
  // other resources.
  Locked<ResourceTable> resources(arg_state<ResourceTable>(call, "resources"));
  const std::uint64_t rid = resources->next_id++;
  resources->entries[rid] = std::make_shared<util::UniqueFd>(std::move(file.fd));
  return success({{"rid", rid}, {"size", file.size}});
}

// Without append the whole file is replaced by the new bytes; with it they are added to the file
// in place. By default a missing file is created.
CommandResult write_file(const Invocation& call) {
  const nlohmann::json& options = arg_options(call);
  const bool append = option_bool(options, "append", false);
  const bool create = option_bool(options, "create", true);
  const std::string path = target_path(call, create);
  const std::string& data = data_of(call);
  if (!append) {
    struct stat info {};
    // The replacement is not told about create, so a missing file must be found here when create
    // is false: stat then fails and the call answers an "open" error.
    if (!create && ::stat(path.c_str(), &info) != 0) return file_error("open", path, errno);
    if (auto failed = util::replace_file(path, bytes_of(data), data.size())) {
      return failure(format(kFileError, failed->at_create ? "open" : "write", path, failed->reason));
    }
    return success();
  }
  // O_APPEND moves each write to the end of the file at that moment. Without O_CREAT a missing
  // file fails right here, so this path needs no stat before it. The umask still narrows the mode
  // 0666.
  const util::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_APPEND | (create ? O_CREAT : 0), 0666));
  if (!fd.valid()) return file_error("open", path, errno);
  if (auto error = util::write_all(fd.get(), bytes_of(data), data.size())) {
    return failure(format(kFileError, "write", path, *error));
  }
  return success();
}

CommandResult remove_path(const Invocation& call) {
  const std::string path = target_path(call);
  std::error_code error;
  if (option_bool(arg_options(call), "recursive", false)) {
    // Removing a path that does not exist counts as success here, since remove_all reports it as
    // zero entries removed and sets no error.
    std::filesystem::remove_all(path, error);
  } else if (!std::filesystem::remove(path, error) && !error) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  return error ? file_error("remove", path, error.value()) : success();
}

CommandResult open_file(const Invocation& call) {
  const nlohmann::json& options = arg_options(call);
  const std::string path =
      target_path(call, option_bool(options, "create", false) || option_bool(options, "createNew", false));
  const bool append = option_bool(options, "append", false);
  const bool write = option_bool(options, "write", false) || append;
  // Reading is the default only when no writing is asked for: no options give O_RDONLY, append
  // alone gives O_WRONLY with O_APPEND, and read with write gives O_RDWR.
  const bool read = option_bool(options, "read", !write);
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  if (append) flags |= O_APPEND;
  if (option_bool(options, "truncate", false)) flags |= O_TRUNC;
  if (option_bool(options, "create", false)) flags |= O_CREAT;
  // With O_EXCL the open fails when the file already exists, even if create is set as well.
  if (option_bool(options, "createNew", false)) flags |= O_CREAT | O_EXCL;
  auto fd = std::make_shared<util::UniqueFd>(::open(path.c_str(), flags, 0666));
  if (!fd->valid()) return file_error("open", path, errno);
  Locked<ResourceTable> resources(arg_state<ResourceTable>(call, "resources"));
  const std::uint64_t rid = resources->next_id++;
  resources->entries[rid] = std::move(fd);
  return success(rid);
}

// Hands out a share of the descriptor and releases the table's lock on return. The reading or
// writing that follows does not block other commands, and the descriptor stays open until it is
// done, even if the entry leaves the table.
std::shared_ptr<util::UniqueFd> open_resource(const Invocation& call, std::uint64_t rid) {
  Locked<ResourceTable> resources(arg_state<ResourceTable>(call, "resources"));
  const auto it = resources->entries.find(rid);
  if (it == resources->entries.end()) throw ArgumentError(format(kResourceNotFound, std::to_string(rid)));
  return std::static_pointer_cast<util::UniqueFd>(it->second);
}

CommandResult write_resource(const Invocation& call) {
  const std::uint64_t rid = arg_u64(call, "rid");
  const std::string& data = data_of(call);
  const auto fd = open_resource(call, rid);
  if (auto error = util::write_all(fd->get(), bytes_of(data), data.size())) {
    return failure(format(kFileError, "write", "resource " + std::to_string(rid), *error));
  }
  // write_all has either written everything or given an error, so the count answered is the full
  // length of the data.
  return success(data.size());
}

CommandResult read_resource(const Invocation& call) {
  const std::uint64_t rid = arg_u64(call, "rid");
  const std::uint64_t offset = arg_u64(call, "offset");
  const std::uint64_t length = arg_u64(call, "length");
  // Checked before anything is read, so one call cannot ask for a larger buffer; the limit itself
  // is still allowed.
  if (length > util::kMaxWholeFileBytes) {
    throw ArgumentError(format(kOutOfRange, "length", call.command, std::to_string(length),
                               "0.." + std::to_string(util::kMaxWholeFileBytes)));
  }
  const auto fd = open_resource(call, rid);
  auto content = util::read_at(fd->get(), offset, static_cast<std::size_t>(length));
  if (const auto* refusal = std::get_if<util::ReadRefusal>(&content)) {
    return failure(format(kFileError, "read", "resource " + std::to_string(rid), refusal->reason));
  }
  return success_bytes(std::get<std::string>(std::move(content)));
}

CommandResult seek_resource(const Invocation& call) {
  const std::uint64_t rid = arg_u64(call, "rid");
  const std::int64_t offset = arg_i64(call, "offset");
  const std::uint64_t whence = arg_u64(call, "whence");
  // whence is the index into origins below, so it must be within 0..2 before it is used: 0 counts
  // from the start, 1 from the current position, 2 from the end.
  if (whence > 2) throw ArgumentError(format(kOutOfRange, "whence", call.command, std::to_string(whence), "0..2"));
  const auto fd = open_resource(call, rid);
  const int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // An offset of -10 with whence 2 in a file of 100 bytes answers 90. The position belongs to the
  // open descriptor, so a following write without O_APPEND starts there.
  const off_t position = ::lseek(fd->get(), static_cast<off_t>(offset), origins[whence]);
  if (position < 0) return file_error("seek", "resource " + std::to_string(rid), errno);
  return success(static_cast<std::uint64_t>(position));
}

}  // namespace

Plugin fs_plugin() {
  Plugin plugin{"fs", {}, {}, {}};
  plugin.setup = [](const AppHandle& app, const Json&) -> Status {
    // Each command that works with ids fetches this table from the app's states.
    app->states.manage(ResourceTable{});
    return std::nullopt;
  };
  plugin.commands["read_file"] = run_in_task(read_file);
  plugin.commands["write_file"] = run_in_task(write_file);
  plugin.commands["remove"] = run_in_task(remove_path);
  plugin.commands["open"] = run_in_task(open_file);
  plugin.commands["open_read"] = run_in_task(open_read);
  plugin.commands["read"] = run_in_task(read_resource);
  plugin.commands["write"] = run_in_task(write_resource);
  plugin.commands["seek"] = run_in_task(seek_resource);
  return plugin;
}

}  // namespace shell
