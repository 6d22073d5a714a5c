// The built program as a Linux user meets it: host paths with directories,
// several files in one run, permission bits, ACLs and extended attributes
// kept, hard links refused, and the signals and limits that end a run.
#include "byte_text.hpp"
#include "child_process.hpp"
#include "eolconv.hpp"
#include "program_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using eolconv_test::Eolconv;
using eolconv_test::mixed;
using eolconv_test::mixed_unix;
using eolconv_test::program;
using eolconv_test::unshare;
using test_support::ChildJob;
using test_support::ChildResult;
using test_support::run_child;

namespace fs = std::filesystem;

// The expected messages below spell this name out as ztmpztmp.tmp, so a change of the constant has
// to be made in those literals too.
const std::string temp = eolconv::temp_file_name;

// --- Paths and names -------------------------------------------------------

TEST_F(Eolconv, HostPathsWithDirectories)
{
    // One row is one scenario in an emptied directory. Files that must stay untouched are listed
    // beside the one to convert, so that a wrong lookup shows up as a changed neighbour.
    struct PathCase {
        std::string name;
        std::vector<std::string> files;  // made with `mixed` under the test's directory
        std::string cwd;                 // where the program runs, under the test's directory
        std::string typed;               // the argument; "@" stands for the test's directory
        // Compared with each name in files. The empty string equals none of them, so in a refusal
        // row all the files must still hold `mixed`.
        std::string converted;           // the one file that changes, or ""
        std::string out;                 // "@" as in typed
        // The default is the status of a refusal, so those rows leave it out and the rows that
        // convert give 0.
        int status = 1;
    };
    // The DOS form keeps 8 characters of the name and 3 of the extension and ignores case:
    // LongFileName.Text is cut to LongFile.Tex, which LONGFILE.TEX matches. The same cut takes
    // abcdefghijk.txt to abcdefgh.txt. It applies to the last component alone; directory names are
    // used as typed.
    const PathCase cases[] = {
        {"the whole name, not its first 8 characters",
         {"a/b/notes.txt", "a/b/note.txt"},
         "",
         "a/b/notes.txt",
         "a/b/notes.txt",
         "",
         0},
        {"notes.txt missing: note.txt is not taken for it",
         {"a/b/note.txt"},
         "",
         "a/b/notes.txt",
         "",
         "a/b/notes.txt does not exist or can't open a/b/notes.txt.\n"},
        {"a parent directory",
         {"drafts/file.txt", "draft.txt"},
         "work",
         "../drafts/file.txt",
         "drafts/file.txt",
         "",
         0},
        {"an absolute path, looked up by its DOS name",
         {"sub/LongFileName.Text"},
         "elsewhere",
         "@/sub/LONGFILE.TEX",
         "sub/LongFileName.Text",
         "@/sub/LONGFILE.TEX does not exist: converted @/sub/LongFileName.Text instead.\n",
         0},
        {"upper case in the last component only",
         {"Docs/README.TXT"},
         "",
         "Docs/readme.txt",
         "Docs/README.TXT",
         "Docs/readme.txt does not exist: converted Docs/README.TXT instead.\n",
         0},
        {"the message names the directory as typed",
         {"Docs/other.txt"},
         "",
         "Docs/ReadMe.Txt",
         "",
         "Docs/readme.txt does not exist or can't open Docs/readme.txt.\n"},
        {"dots in the directory part are not the name's",
         {"v1.2/Notes.Text"},
         "",
         "v1.2/Notes.Text",
         "v1.2/Notes.Text",
         "",
         0},
        {"a long last component, as DOS would open it",
         {"a/b/abcdefgh.txt"},
         "",
         "a/b/abcdefghijk.txt",
         "a/b/abcdefgh.txt",
         "a/b/abcdefghijk.txt does not exist: converted a/b/abcdefgh.txt instead.\n",
         0},
        {"a dot name in a directory",
         {"dir.d/.profile"},
         "",
         "dir.d/.profile",
         "",
         "Invalid Filename: .<ext> is not allowed.\n"},
        {"the temporary name in a directory",
         {"dir.d/ZTMPZTMP.TMP"},
         "",
         "dir.d/ZTMPZTMP.TMP",
         "",
         "File name must be something else than ztmpztmp.tmp.\n"},
        {"a directory with no last component",
         {"sub/file.txt"},
         "",
         "sub/",
         "",
         "sub/ does not exist or can't open sub/.\n"},
        {"a missing directory",
         {"file.txt"},
         "",
         "nowhere/file.txt",
         "",
         "nowhere/file.txt does not exist or can't open nowhere/file.txt.\n"},
    };
    // Replaces the marks one at a time, since an expected message may hold two of them. The search
    // starts again from the beginning after each replacement, so the loop relies on the
    // directory's own path having no "@" in it.
    const auto fill = [this](std::string text) {
        for (auto at = text.find('@'); at != std::string::npos; at = text.find('@')) {
            text.replace(at, 1, dir().string());
        }
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& f : c.files) {
            write(f, mixed);
        }
        ChildJob job;
        // The rows' directories "work" and "elsewhere" hold no input file, so they have to be made
        // here. From "work", ../drafts/file.txt leads to drafts/file.txt of the test's directory.
        // With cwd left unset, the fixture runs the program in the test's directory.
        if (!c.cwd.empty()) {
            fs::create_directories(path(c.cwd));
            job.cwd = path(c.cwd);
        }
        const ChildResult result = eolconv({"-u", fill(c.typed)}, job);
        EXPECT_EQ(result.out, fill(c.out));
        EXPECT_EQ(result.exit_code, c.status);
        for (const auto& f : c.files) {
            EXPECT_EQ(eolconv_test::show(read(f)),
                      eolconv_test::show(f == c.converted ? mixed_unix : mixed))
                << f;
        }
        // The walk is recursive because the temporary file belongs beside the input and not in the
        // current directory. The comparison respects case, so the row whose input is called
        // ZTMPZTMP.TMP does not trip it.
        for (const auto& entry : fs::recursive_directory_iterator(dir())) {
            EXPECT_NE(entry.path().filename(), temp) << "left behind: " << entry.path();
        }
        // The rows depend on names being absent: the second needs a/b/notes.txt to be missing, and
        // the first has just made it.
        clear_dir();
    }
}

// --- Several files -----------------------------------------------------------

TEST_F(Eolconv, SeveralFilesEachWithItsOwnRulesAndMessages)
{
    write("a.txt", "a\r\n");
    // The test makes no exception for root, who could write to a 0444 file anyway, so the refusal
    // has to come from the mode bits and not from a failed open.
    write("Locked.Txt", mixed, 0444);
    write("sub/c.txt", "c\r\n");
    write("d.txt", "d\r");
    // The refused names stand between files that convert, so a run that stopped at the first
    // refusal would leave sub/c.txt and d.txt unchanged.
    const ChildResult result =
        eolconv({"-u", "a.txt", "missing.txt", ".hidden", "Locked.Txt", "sub/c.txt", "d.txt"});
    // The refusals come out in the order of the arguments. Names found as typed add no line, and
    // the locked file is reported under its normalised, lower-case name.
    EXPECT_EQ(result.out, "missing.txt does not exist or can't open missing.txt.\n"
                          "Invalid Filename: .<ext> is not allowed.\n"
                          "locked.txt is a read-only or/and system file. Operation aborted.\n");
    EXPECT_EQ(result.exit_code, 1) << "one file or more was not converted";
    EXPECT_EQ(read("a.txt"), "a\n");
    EXPECT_EQ(read("Locked.Txt"), mixed);
    EXPECT_EQ(read("sub/c.txt"), "c\n");
    EXPECT_EQ(read("d.txt"), "d\n");
    EXPECT_FALSE(exists(temp));
    EXPECT_FALSE(exists("sub/" + temp));
}

// The blocked file is named both before and after the one in the other directory. Its message is
// therefore expected twice, once for each attempt, and the second one shows that the run went on
// after the first refusal.
TEST_F(Eolconv, ALeftOverTemporaryFileStopsOnlyTheFilesOfItsDirectory)
{
    write("one/x.txt", "x\r\n");
    write("one/" + temp, "left over");
    write("two/y.txt", "y\r\n");
    const ChildResult result = eolconv({"-d", "one/x.txt", "two/y.txt", "one/x.txt"});
    EXPECT_EQ(result.out, "Delete one/ztmpztmp.tmp and run eolconv again.\n"
                          "Delete one/ztmpztmp.tmp and run eolconv again.\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(read("one/x.txt"), "x\r\n");
    // The left-over file may be somebody's data: the program asks for its removal but must neither
    // delete nor overwrite it.
    EXPECT_EQ(read("one/" + temp), "left over");
    EXPECT_EQ(read("two/y.txt"), "y\r\n");
}

// --- Metadata and links -------------------------------------------------------

// An access ACL in the kernel's extended-attribute form: the version, then
// (tag, permissions, id) entries in the order of their tags.
std::string acl_value(std::initializer_list<std::array<std::uint32_t, 3>> entries)
{
    // The result is 4 bytes of version followed by 8 bytes for each entry, so the five entries of
    // nobody_may_write give 4 + 5 * 8 = 44 bytes.
    std::string value;
    // Appends the number with its lowest byte first, whatever the byte order of the machine, as
    // the attribute's format demands. put(65534, 4), for example, adds the bytes fe ff 00 00.
    const auto put = [&value](std::uint32_t number, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            value += static_cast<char>((number >> (8 * i)) & 0xff);
        }
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return value;
}

// The tags say whom an entry is for. Just the acl_user entry here carries a real id; the others
// take acl_undefined, because the owner, the file's group, the mask and everybody else need no id.
constexpr std::uint32_t acl_user_obj = 0x01, acl_user = 0x02, acl_group_obj = 0x04, acl_mask = 0x10,
                        acl_other = 0x20, acl_undefined = 0xffffffff;

// user::rw- user:nobody:rw- group::r-- mask::rw- other::---: its mask, not
// the group entry, is what the group bits of the mode show (0660).
const std::string nobody_may_write = acl_value({{acl_user_obj, 6, acl_undefined},
                                                {acl_user, 6, 65534},
                                                {acl_group_obj, 4, acl_undefined},
                                                {acl_mask, 6, acl_undefined},
                                                {acl_other, 0, acl_undefined}});

// Sets an extended attribute; false (with errno) when the file system refuses.
bool set_attribute(const fs::path& file, const std::string& name, const std::string& value)
{
    // Flag 0 creates the attribute or replaces an existing one, so a caller need not know whether
    // it is already there.
    return ::setxattr(file.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// Gives nullopt when the attribute is absent and on any other failure of getxattr. An attribute
// that exists with no bytes gives an empty string instead, so the two can be told apart.
std::optional<std::string> attribute(const fs::path& file, const std::string& name)
{
    // Linux limits an attribute's value to 65536 bytes, so this buffer holds the largest one and
    // no call to ask for the size is needed first.
    std::string value(65536, '\0');
    const ssize_t size = ::getxattr(file.c_str(), name.c_str(), value.data(), value.size());
    if (size < 0) {
        return std::nullopt;
    }
    value.resize(static_cast<std::size_t>(size));
    return value;
}

// Uses lstat, so for a symbolic link it would give the link's own mode. The structure starts out
// zeroed: if lstat fails the result is 0, which matches none of the modes the tests expect.
mode_t mode_of(const fs::path& file)
{
    struct stat status {};
    ::lstat(file.c_str(), &status);
    // 07777 drops the file type but keeps the set-user-ID, set-group-ID and sticky bits along with
    // the nine permission bits, so a special bit that survived a conversion would be seen.
    return status.st_mode & 07777;
}

TEST_F(Eolconv, KeepsTheAclAndTheExtendedAttributes)
{
    write("text.txt", mixed, 0640);
    if (!set_attribute(path("text.txt"), "user.note", "kept")) {
        GTEST_SKIP() << "this file system refuses user attributes (" << std::strerror(errno)
                     << "): ACLs and attributes are NOT tested here";
    }
    if (!set_attribute(path("text.txt"), "system.posix_acl_access", nobody_may_write)) {
        GTEST_SKIP() << "this file system refuses ACLs (" << std::strerror(errno)
                     << "): ACLs and attributes are NOT tested here";
    }
    // Attributes in the trusted namespace can be set and read by a privileged process alone, so
    // this part is checked just when the tests run as root.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_TRUE(set_attribute(path("text.txt"), "trusted.note", "root's"));
    }
    // The file was made with 0640. Setting the ACL put its mask, 6, in the place of the group
    // digit, although the group entry itself is 4. Copying the mode alone would turn that 6 into a
    // real right of the group, which is why the ACL is compared as well.
    ASSERT_EQ(mode_of(path("text.txt")), 0660u) << "the mask shows as the group bits";
    const auto acl_before = attribute(path("text.txt"), "system.posix_acl_access");
    ASSERT_TRUE(acl_before);

    // The file is not written again between the rounds: -d starts from the output of -u, so the
    // metadata has to survive two replacements in a row.
    for (const char* option : {"-u", "-d"}) {
        SCOPED_TRACE(option);
        // The inode number is taken before and after the run. A different number means a new file
        // has taken the name, so whatever attributes are found on it must have been carried over.
        struct stat before {};
        ::stat(path("text.txt").c_str(), &before);
        const ChildResult result = eolconv({option, "text.txt"});
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.exit_code, 0);
        struct stat after {};
        ::stat(path("text.txt").c_str(), &after);
        EXPECT_NE(before.st_ino, after.st_ino) << "a new file replaced the old one";
        EXPECT_EQ(mode_of(path("text.txt")), 0660u) << std::oct << mode_of(path("text.txt"));
        EXPECT_EQ(attribute(path("text.txt"), "system.posix_acl_access"), acl_before)
            << "the group entry stays r--, the mask rw-";
        EXPECT_EQ(attribute(path("text.txt"), "user.note"), "kept");
        if (root) {
            EXPECT_EQ(attribute(path("text.txt"), "trusted.note"), "root's");
        }
    }
    // The result of both rounds: -u made every line end a line feed, and -d then turned each of
    // the four into CR LF. The 0x1a byte is passed through as text.
    EXPECT_EQ(read("text.txt"), "one\r\ntwo\r\nthree\r\nfour\x1a\r\n");
}

TEST_F(Eolconv, TheDirectorysDefaultAclIsNotAddedToTheFile)
{
    // The file is made before the directory gets its default ACL, so it has no ACL of its own. A
    // file created there afterwards, as the temporary file is, inherits one from the directory.
    write("sub/text.txt", mixed, 0600);
    if (!set_attribute(path("sub"), "system.posix_acl_default", nobody_may_write)) {
        GTEST_SKIP() << "this file system refuses ACLs (" << std::strerror(errno)
                     << "): default ACLs are NOT tested here";
    }
    const ChildResult result = eolconv({"-u", "sub/text.txt"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(read("sub/text.txt"), mixed_unix);
    EXPECT_EQ(attribute(path("sub/text.txt"), "system.posix_acl_access"), std::nullopt)
        << "nobody would gain write access";
    // An inherited ACL would show here as well, since its mask would take the place of the group
    // digit.
    EXPECT_EQ(mode_of(path("sub/text.txt")), 0600u);
}

TEST_F(Eolconv, SetUserAndGroupIdBitsAreNotCarriedOver)
{
    // The pairs are the mode before and the mode expected afterwards. The sticky bit in 01644 has
    // to go too, while the nine permission bits stay as they are.
    for (const auto& [mode, kept] : std::vector<std::pair<mode_t, mode_t>>{
             {04755, 0755}, {02750, 0750}, {06700, 0700}, {01644, 0644}}) {
        write("tool.sh", "echo\r\n", mode);
        // A system may drop special bits from a chmod without an error, for instance set-group-ID
        // for a user outside the file's group. Without this check the test could pass with nothing
        // to remove.
        ASSERT_EQ(mode_of(path("tool.sh")), mode);
        EXPECT_EQ(eolconv({"-u", "tool.sh"}).exit_code, 0);
        EXPECT_EQ(mode_of(path("tool.sh")), kept) << std::oct << mode;
        EXPECT_EQ(read("tool.sh"), "echo\n");
    }
}

TEST_F(Eolconv, FileCapabilitiesAreNotCarriedOver)
{
    // Version 2 capabilities: CAP_NET_BIND_SERVICE (10) permitted. Like the
    // set-user-ID bit, they are what a write to the file drops; they must not
    // reappear on the converted file, whatever order its metadata and its
    // text are written in.
    std::string capabilities(20, '\0');
    // The first 32-bit word is stored with its lowest byte first, so the version sits in byte 3.
    // The permitted set starts at byte 4: capability 10 is in byte 4 + 10 / 8 = 5, at bit 10 % 8 =
    // 2, which is 0x04.
    capabilities[3] = 0x02;
    capabilities[5] = 0x04;
    write("tool", "echo\r\n", 0755);
    if (::geteuid() != 0 || !set_attribute(path("tool"), "security.capability", capabilities)) {
        GTEST_SKIP() << "needs root and a file system with file capabilities: NOT tested here";
    }
    // Makes sure that the capability is really on the file, so that its absence after the
    // conversion means something.
    ASSERT_EQ(attribute(path("tool"), "security.capability"), capabilities);
    EXPECT_EQ(eolconv({"-u", "tool"}).exit_code, 0);
    EXPECT_EQ(read("tool"), "echo\n");
    EXPECT_EQ(attribute(path("tool"), "security.capability"), std::nullopt);
    EXPECT_EQ(mode_of(path("tool")), 0755u);
}

TEST_F(Eolconv, AttributesThatCannotBeKeptLeaveTheFileUnconverted)
{
    if (!can_unshare()) {
        GTEST_SKIP() << "unshare -m is not possible on this machine, so no directory without "
                        "attributes can be mounted: this case is NOT tested here";
    }
    struct AttributeCase {
        const char* name;
        std::string value;
    };
    // The user attribute and the ACL are tried in separate rounds, so that a refusal caused by one
    // cannot hide that the other was lost without a word.
    const AttributeCase cases[] = {
        {"user.note", "must stay"},
        {"system.posix_acl_access", nobody_may_write},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path("outside.txt"));  // a new file, with this one attribute only
        write("outside.txt", mixed, 0640);
        if (!set_attribute(path("outside.txt"), c.name, c.value)) {
            GTEST_SKIP() << "this file system refuses " << c.name << ": NOT tested here";
        }
        // ramfs keeps no user attributes nor ACLs. The input, bound into a
        // ramfs directory from here, has them; the temporary file made next
        // to it cannot.
        fs::create_directories(path("ram"));
        // Status 77 reports that ramfs could not be mounted; the program's own 0 and 1 stay
        // distinct from it. sh takes the argument after the script as $0, which is the program.
        // Its status is saved in s before ls runs, and ls -A adds whatever is left in the
        // directory to the output compared below, names starting with a dot included.
        const std::string script =
            "mount -t ramfs ramfs ram || exit 77; touch ram/file.txt && "
            "mount --bind outside.txt ram/file.txt && \"$0\" -u ram/file.txt; s=$?; ls -A ram; "
            "exit $s";
        const ChildResult result = run_child(unshare(dir(), {"sh", "-c", script, program}));
        if (result.exit_code == 77) {
            GTEST_SKIP() << "ramfs cannot be mounted here: this case is NOT tested";
        }
        EXPECT_EQ(result.out,
                  "Can't keep the ACL and extended attributes of ram/file.txt. Operation "
                  "aborted.\nfile.txt\n")
            << "no temporary file is left in the directory";
        EXPECT_EQ(result.exit_code, 1);
        // outside.txt is the same file that was bound to ram/file.txt, so a change made through
        // the mount would show here. The mounts themselves went away with the child's mount
        // namespace.
        EXPECT_EQ(read("outside.txt"), mixed);
        EXPECT_EQ(attribute(path("outside.txt"), c.name), c.value);
    }
}

TEST_F(Eolconv, AnAclIsNotKeptUnderAnotherGroup)
{
    // An unprivileged user who does not belong to the file's group cannot
    // give the new file that group; the ACL's group entry would then grant
    // its rights to the user's own group, so the file is not converted. A
    // file without an ACL is converted with no group rights (as before).
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "needs root and setpriv to run as another user: NOT tested here";
    }
    // Lets the other user pass through the test's directory without being able to list it.
    fs::permissions(dir(), fs::perms::owner_all | fs::perms::others_exec);
    fs::create_directories(path("shared"));
    // Making the temporary file and renaming it over the input both need write permission on the
    // directory, and the other user does not own this one.
    fs::permissions(path("shared"), fs::perms::all);
    write("shared/acl.txt", mixed, 0640);
    write("shared/plain.txt", mixed, 0640);
    for (const char* f : {"shared/acl.txt", "shared/plain.txt"}) {
        // The files belong to the user the program will run as, but their group is 0, which that
        // user is not in. That leaves the group as the one thing that cannot be reproduced.
        ASSERT_EQ(::chown(path(f).c_str(), 65534, 0), 0);
    }
    if (!set_attribute(path("shared/acl.txt"), "system.posix_acl_access", nobody_may_write)) {
        GTEST_SKIP() << "this file system refuses ACLs: NOT tested here";
    }
    const auto acl_before = attribute(path("shared/acl.txt"), "system.posix_acl_access");
    // The other user runs a copy in the test's directory, which that user may
    // enter: the build tree may lie where no other user can (a 0700 home).
    const fs::path copy = path("eolconv");
    fs::copy_file(program, copy);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    ChildJob job;
    job.program = "setpriv";
    // The tests run as root here, and supplementary groups would be inherited. --clear-groups
    // removes them, since a membership in group 0 would allow the new file to be given that group
    // after all.
    job.args = {"--reuid=65534", "--regid=65534", "--clear-groups", copy.string(), "-u",
                "acl.txt",       "plain.txt"};
    job.cwd = path("shared");
    const ChildResult result = run_child(job);
    EXPECT_EQ(result.out,
              "Can't keep the ACL and extended attributes of acl.txt. Operation aborted.\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(read("shared/acl.txt"), mixed);
    EXPECT_EQ(attribute(path("shared/acl.txt"), "system.posix_acl_access"), acl_before);
    EXPECT_EQ(read("shared/plain.txt"), mixed_unix);
    // 0640 becomes 0600: the new file has the user's own group, which must not receive the read
    // permission meant for group 0.
    EXPECT_EQ(mode_of(path("shared/plain.txt")), 0600u);
    EXPECT_FALSE(exists("shared/" + temp));
}

TEST_F(Eolconv, ADirectoryThatCannotBeListedStillHasItsFilesConverted)
{
    // Writing and searching a directory is all a conversion in it needs; a
    // user who may not read it cannot list it, so only the name as typed and
    // the normalised name can be found there.
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "needs root and setpriv to run as another user: NOT tested here";
    }
    fs::permissions(dir(), fs::perms::owner_all | fs::perms::others_exec);
    // There is one file for each way of finding a name: as typed, normalised, and by listing the
    // directory. The last must fail here, because it needs the read permission taken away below.
    write("unlisted/Text.Txt", mixed);
    write("unlisted/other.txt", mixed);
    write("unlisted/Upper.Txt", mixed);
    for (const char* f :
         {"unlisted", "unlisted/Text.Txt", "unlisted/other.txt", "unlisted/Upper.Txt"}) {
        ASSERT_EQ(::chown(path(f).c_str(), 65534, 65534), 0);
    }
    // Mode 0300: names can be opened, created and renamed, but not listed. Root would not be held
    // back by it, hence the run as another user.
    fs::permissions(path("unlisted"), fs::perms::owner_write | fs::perms::owner_exec);
    ChildJob job;
    job.program = "setpriv";
    // Text.Txt exists as typed. OTHER.TXT normalises to other.txt, which exists. UPPER.TXT
    // normalises to upper.txt, which does not, and Upper.Txt could be discovered by a listing
    // alone.
    job.args = {"--reuid=65534",     "--regid=65534",      "--clear-groups",    program, "-u",
                "unlisted/Text.Txt", "unlisted/OTHER.TXT", "unlisted/UPPER.TXT"};
    job.cwd = dir();
    const ChildResult result = run_child(job);
    EXPECT_EQ(result.out, "unlisted/OTHER.TXT does not exist: converted unlisted/other.txt "
                          "instead.\n"
                          "unlisted/upper.txt does not exist or can't open unlisted/upper.txt.\n");
    EXPECT_EQ(result.exit_code, 1);
    fs::permissions(path("unlisted"), fs::perms::owner_all);
    EXPECT_EQ(read("unlisted/Text.Txt"), mixed_unix) << "the name as typed";
    EXPECT_EQ(read("unlisted/other.txt"), mixed_unix) << "the normalised name";
    EXPECT_EQ(read("unlisted/Upper.Txt"), mixed) << "found only by listing";
    EXPECT_FALSE(exists("unlisted/" + temp));
}

TEST_F(Eolconv, AFileWithSeveralHardLinksIsRefused)
{
    write("text.txt", mixed);
    fs::create_directories(path("other"));
    fs::create_hard_link(path("text.txt"), path("other/alias.txt"));
    // Both names of the file are tried, the second one in upper case. It is found as
    // other/alias.txt, and the refusal then gives the name that was found and not the one typed.
    for (const char* typed : {"text.txt", "other/ALIAS.TXT"}) {
        SCOPED_TRACE(typed);
        const ChildResult result = eolconv({"-u", typed});
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared as addresses.
        const std::string shown = typed == std::string("text.txt") ? "text.txt" : "other/alias.txt";
        EXPECT_EQ(result.out, shown + " has more than one hard link: converting it would separate "
                                      "them. Operation aborted.\n");
        EXPECT_EQ(result.exit_code, 1);
        // The two names still lead to one inode. Renaming a new file over either of them would
        // leave the other with the old text.
        EXPECT_TRUE(fs::equivalent(path("text.txt"), path("other/alias.txt")));
        EXPECT_EQ(fs::hard_link_count(path("text.txt")), 2u);
        EXPECT_EQ(read("text.txt"), mixed);
        EXPECT_FALSE(exists(temp));
        EXPECT_FALSE(exists("other/" + temp));
    }
}

// --- Signals and limits -------------------------------------------------------

// A large file: a few lines, then zeros up to `size` bytes (sparse, so it
// costs no disk space to make).
void write_large(const fs::path& file, std::uintmax_t size)
{
    // size must be at least the 15 bytes written here, or resize_file would cut the two lines
    // short instead of adding zeros after them.
    test_support::write_file(file, "first\r\nsecond\r\n");
    fs::resize_file(file, size);
}

// True when file still holds what write_large put there.
bool large_file_intact(const fs::path& file, std::uintmax_t size)
{
    if (fs::file_size(file) != size) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string head = "first\r\nsecond\r\n";
    std::string chunk(head.size(), '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (chunk != head) {
        return false;
    }
    chunk.assign(1 << 20, '\0');
    // The last read usually comes up short and sets the stream's fail bit, so gcount is tested as
    // well. For 256 MiB less the 15 bytes already read there are 255 full chunks and one of
    // 1048561 bytes; the read after that yields nothing and ends the loop.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        // After a short read, just the first gcount bytes come from the file; the rest of the
        // chunk is what the previous read left there.
        const auto end = chunk.begin() + in.gcount();
        if (std::any_of(chunk.begin(), end, [](char c) { return c != '\0'; })) {
            return false;
        }
    }
    return true;
}

// Waits until file exists and is not empty (the conversion is under way);
// false when the child ended first or it took too long.
bool wait_for_bytes(const fs::path& file, const test_support::RunningChild& child)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        // The test for error is needed although the size is compared with 0: when the file does
        // not exist yet, file_size returns the largest value of its type, which would pass for a
        // size.
        if (fs::file_size(file, error) > 0 && !error) {
            return true;
        }
        // Ended already? WNOWAIT leaves it to be reaped by wait().
        siginfo_t info{};
        // With WNOHANG, waitid returns 0 for a child that is still running too. si_pid tells the
        // cases apart: it stays 0 until there is an ended child to report.
        if (::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOHANG | WNOWAIT) !=
                0 ||
            info.si_pid != 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

TEST_F(Eolconv, ASignalInTheMiddleRemovesTheTemporaryFile)
{
    // 256 MiB keeps the conversion busy long enough for the wait below, which looks every 200
    // microseconds, to catch it half-way.
    constexpr std::uintmax_t size = std::uintmax_t{256} << 20;
    struct SignalCase {
        int signal_number;
        bool ignored_at_start;  // by the program's caller, as nohup does
    };
    const SignalCase cases[] = {
        {SIGTERM, false},
        {SIGINT, false},
        {SIGHUP, false},
        {SIGHUP, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal_number)) +
                     (c.ignored_at_start ? ", ignored at start" : ""));
        write_large(path("big.txt"), size);
        struct stat before {};
        ::stat(path("big.txt").c_str(), &before);
        ChildJob job;
        job.program = program;
        job.args = {"-u", "big.txt"};
        job.cwd = dir();
        if (c.ignored_at_start) {
            // An ignored signal stays ignored across exec, so the program starts with SIGHUP
            // ignored and has to leave it so. The signal is written out because the one row that
            // sets ignored_at_start uses SIGHUP.
            job.before_exec = [] { std::signal(SIGHUP, SIG_IGN); };
        }
        test_support::RunningChild child(job);
        // Bytes in the temporary file show that the conversion has begun. A signal sent earlier
        // could end the program before there is anything to remove.
        ASSERT_TRUE(wait_for_bytes(path(temp), child))
            << "the conversion ended before it could be interrupted";
        child.kill(c.signal_number);
        const ChildResult result = child.wait();
        EXPECT_EQ(result.out, "");
        struct stat after {};
        ::stat(path("big.txt").c_str(), &after);
        if (c.ignored_at_start) {
            EXPECT_EQ(result.signal, 0);
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_NE(after.st_ino, before.st_ino) << "the file was converted";
            // Two CR LF pairs became single line feeds, two bytes less: 268435456 becomes
            // 268435454. The zeros after them are copied unchanged, so the run went on to the end
            // of the file.
            EXPECT_EQ(fs::file_size(path("big.txt")), size - 2);
        } else {
            EXPECT_EQ(result.signal, c.signal_number) << "the run ends by the signal itself";
            // The same inode and the same bytes: the interrupted run neither replaced the input
            // nor wrote to it.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_TRUE(large_file_intact(path("big.txt"), size));
        }
        EXPECT_FALSE(exists(temp));
        fs::remove(path("big.txt"));
    }
}

TEST_F(Eolconv, AFileSizeLimitIsAWriteError)
{
    // The limit with SIGXFSZ at its default action, which would end the
    // process with a partial temporary file unless the program ignores it.
    std::string big;
    while (big.size() < 4 * eolconv::conv_block_size) {
        big += "a line of text\n";
    }
    // Limit 0 fails at the first byte and 1000 after part of the output. With the size of the
    // input itself as the limit, the failure comes late: -d adds a carriage return to each line,
    // so the output no longer fits.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{1000}, rlim_t{big.size()}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        write("big.txt", big);
        write("small.txt", "x\n");
        ChildJob job;
        job.before_exec = [limit] {
            // Both settings are made in the child before exec and are inherited by the program.
            // Setting the default action undoes any ignoring of the signal that the tests' own
            // caller may have passed down.
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit file_size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &file_size);
        };
        const ChildResult result = eolconv({"-d", "big.txt", "small.txt"}, job);
        EXPECT_EQ(result.signal, 0);
        // "x\n" becomes the three bytes "x\r\n", so the small file fits under every limit here but
        // 0. It is converted after the big one has failed, and the status is still 1.
        const bool small_fits = limit >= 3;
        EXPECT_EQ(result.out, "Can't write the temp file ztmpztmp.tmp. Operation aborted.\n" +
                                  std::string(small_fits ? ""
                                                         : "Can't write the temp file "
                                                           "ztmpztmp.tmp. Operation aborted.\n"));
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(eolconv_test::difference(read("big.txt"), big), "");
        EXPECT_EQ(read("small.txt"), small_fits ? "x\r\n" : "x\n");
        EXPECT_FALSE(exists(temp));
    }
}

}  // namespace
