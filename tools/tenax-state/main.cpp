// tenax-state: the state Tenax keeps, from the command line (see tenax-state(1)).
#include <stdlib.h>

#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "ini/IniFiles.h"
#include "tenax/Version.h"

namespace {

// Printed as it stands by --help. The options are parsed by hand in main, so a new option has to
// be added in both places.
constexpr const char* kHelp = R"(Usage: tenax-state COMMAND [OPTIONS]

Sees, resets, carries and checks the state that Tenax keeps of an application's
windows, per user. Works while the application runs: it takes the same locks and
commits files the same way as the application.

Commands:
  list                      the users, the current user, the state files with
                            their windows, sizes and times, and their side files
  show [WINDOW]             the kept values (path, kind, values; rich text as
                            plain text); --json for scripts
  reset                     back to what the application builds: all the state,
                            or with --layout only the layout (window geometry,
                            docks and tool bars, splitters, header sections,
                            current pages); --window W for one window. What is
                            replaced is kept in <state file>.before-reset
  export -o FILE            one file with a user's state files and side files
  import FILE               the state of an export file, for the user it names
                            (or --user); all or nothing, the state it replaces
                            kept in <state file>.before-import
  check                     reads every file as the application would; reports
                            damaged files, orphan side files and stale claims;
                            --repair mends them

Options:
  --dir DIR                 the state folder
  --app ORG/APP             the folder of a Qt application:
                            $XDG_CONFIG_HOME/ORG/APP (default ~/.config/ORG/APP)
                            (neither: the panel's folder, $XDG_CONFIG_HOME/tenax)
  --user U                  that user's state (default: the current user);
                            --user "" for the state of no user
  --window W                reset: only that window (its root section)
  --layout                  reset: only the layout
  --json                    show: JSON
  --no-geometry             export: leave out window geometry (machine-local)
  -o FILE, --output FILE    export: the file to write
  --repair                  check: mend what it finds
  -h, --help                this text
  --version                 the version

Exit status:
  0  done (check: nothing found, or all of it repaired)
  1  check found problems it did not repair
  2  wrong use: unknown command or option, a missing argument
  3  bad input: no such folder, user or window; a damaged, foreign or newer
     export file; nothing was changed
  4  a file could not be read or written (held by another process past the
     wait, no permission, a full disk); nothing was changed
)";

// Writes to stderr, so a script reading stdout gets no error text, and returns the exit code so
// that callers can write "return usage(...)".
int usage(const std::string& why) {
  std::cerr << "tenax-state: " << why << "\nTry 'tenax-state --help'.\n";
  return TenaxTool::Usage;
}

// With HOME=/home/u and no XDG_CONFIG_HOME, "Org/App" gives "/home/u/.config/Org/App/". The folder
// is neither created nor checked here.
std::string appFolder(const std::string& app) {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  std::string base;
  // The XDG base directory rules call for an absolute path; an empty or relative value counts as
  // unset.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = getenv("HOME");
    // An unset or empty HOME falls back to the current folder, giving "./.config".
    base = std::string(home && *home ? home : ".") + "/.config";
  }
  return base + "/" + app + "/";
}

}  // namespace

// Works in three steps: the loop collects options and plain words, the state folder is chosen,
// then the command runs. No command starts before the whole line is parsed, so options may stand
// before or after it, and a bad option at the end still stops everything.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  TenaxTool::Options o;
  std::string command, app;
  std::vector<std::string> positional;
  // A flag of its own, since --dir "" is accepted: testing o.dir for empty would take that for no
  // --dir and put the default folder in its place.
  bool dirGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like, so "--user --json" names a user "--json".
    // Advancing i keeps the loop from reading the value again as an option. It returns false when
    // the option is the last argument.
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    // Acts as soon as it is reached: "--help --bogus" prints the help, while "--bogus --help" ends
    // as wrong use.
    if (a == "-h" || a == "--help") {
      std::cout << kHelp;
      return TenaxTool::Ok;
    } else if (a == "--version") {
      std::cout << "tenax-state " << TENAX_VERSION_STRING << "\n";
      return TenaxTool::Ok;
    } else if (a == "--dir") {
      if (!value(o.dir)) return usage("--dir needs a folder");
      dirGiven = true;
    } else if (a == "--app") {
      // An empty value is refused, which lets a non-empty app serve below as the sign that --app
      // was given.
      if (!value(app) || app.empty()) return usage("--app needs ORG/APP");
    } else if (a == "--user") {
      std::string u;
      // Unlike --window, an empty value passes: --user "" asks for the state of no user, which
      // differs from leaving the option out.
      if (!value(u)) return usage("--user needs a name");
      o.user = u;
    } else if (a == "--window") {
      if (!value(o.window) || o.window.empty()) return usage("--window needs a name");
    } else if (a == "-o" || a == "--output") {
      // The reference a still names the option after value has advanced i, so the message shows
      // the spelling that was typed, "-o" or "--output".
      if (!value(o.output) || o.output.empty()) return usage(a + " needs a file");
    } else if (a == "--layout") {
      o.layout = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--no-geometry") {
      o.noGeometry = true;
    } else if (a == "--repair") {
      o.repair = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option " + a);
    } else if (command.empty()) {
      // The first plain word is the command and later ones are its arguments, in order: "show
      // --json Main" gives the command "show" and one argument, "Main".
      command = a;
    } else {
      positional.push_back(a);
    }
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (dirGiven && !app.empty()) return usage("--dir and --app name two folders: give one");
  if (!app.empty()) o.dir = appFolder(app);
  if (!dirGiven && app.empty()) o.dir = GetWindowsDirectory();
  if (command.empty()) return usage("no command");
  const auto noMore = [&](std::size_t allowed) { return positional.size() <= allowed; };
  // The branches check the number of plain words and a required file; what the command returns
  // becomes the exit status. An option that a command has no use for is not refused here.
  if (command == "list") {
    if (!noMore(0)) return usage("list takes no argument");
    return TenaxTool::list(o);
  }
  if (command == "show") {
    if (!noMore(1)) return usage("show takes one window at most");
    // The plain word wins over the option: "show --window A B" shows B.
    if (!positional.empty()) o.window = positional[0];
    return TenaxTool::show(o);
  }
  if (command == "reset") {
    if (!noMore(0)) return usage("reset takes no argument (--window W for one window)");
    return TenaxTool::reset(o);
  }
  if (command == "export") {
    if (!noMore(0)) return usage("export takes no argument");
    if (o.output.empty()) return usage("export needs -o FILE");
    return TenaxTool::exportState(o);
  }
  if (command == "import") {
    // Exactly one, so no file at all is wrong use as well, which noMore(1) would let through.
    if (positional.size() != 1) return usage("import needs one FILE");
    o.file = positional[0];
    return TenaxTool::importState(o);
  }
  if (command == "check") {
    if (!noMore(0)) return usage("check takes no argument");
    return TenaxTool::check(o);
  }
  return usage("unknown command " + command);
}
