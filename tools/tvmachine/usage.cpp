/*
 * Prints the command-line help of tvmachine. The text lists every verb with its arguments, its
 * output fields and its exit codes, and the key and desktop verb sections are appended after it.
 */
#include "desktop_verbs.h"
#include "key_verbs.h"
#include "verbs.h"

namespace tv::tvmachine {

// The help goes to the stream passed in. UserVerb and ToolrunsVerb, for example, call this with
// stderr and then return 2 on a usage error. The output is one fixed block of text followed by the
// help of the key verbs and the desktop verbs, in that order, with nothing printed between them.
// The text is meant to match what the verbs do. Where it states exit codes, they are the constants
// of the tools: kNotFound (128) in taskkill.cpp, and kFileNotFound (2), kInvalidData (13) and
// kInvalidParameter (87) in wevtutil.cpp.
void PrintUsage(std::FILE* out) {
    // The text is a raw string literal, so registry paths such as HKLM\Software\... and
    // BUILTIN\Administrators keep their single backslashes without escaping. Its line breaks are
    // printed exactly as written. The toolruns line format given here (tool, exit code,
    // tab-separated arguments) is the one RecordToolRun writes, with control bytes in the
    // arguments already replaced by spaces. The taskkill syntax given here is the set of forms
    // that ParseTarget accepts, and the user add options are the ones Add accepts. If any of these
    // parsers changes, this text should change with it, because tests and users read it as the
    // contract of each verb.
    std::fputs(
        R"(usage: tvmachine VERB [ARGS]
Drives and inspects the simulated Windows machine in the directory $TV_MACHINE (keep its
path short: notice sockets live under it). Output is plain text, one record per line, fields
separated by tabs. Exit code 0 on success, 1 on failure, 2 on a usage error. Every verb but
create refuses a folder that holds no machine, and writes nothing into it.

  create [--loopback X] [--windows-version V] [--domain D] [--ui-language L]
      Makes a machine in $TV_MACHINE (the folder may exist but must hold no machine):
      loopback address 127.77.X.1 (X 1..254, default 1), Windows version V (default 10.0),
      domain of new users D (default TVMACHINE), the users' UI language L (a language id in
      four hexadecimal digits, default 0409; 0411 is Japanese), session 0 for services, the
      system folder with taskkill.exe, icacls.exe and wevtutil.exe, the temporary folder
      temp/, and the default installation settings.
  user add NAME [--domain D] [--sid SID] [--admin]
      Adds a user account; without --sid one is made up; --admin makes it a member of
      BUILTIN\Administrators.
  user list
      One line per account: name, domain, SID, admin|user.
  session add N (--console | --rdp) [--user NAME] [--winstation NAME] [--state STATE]
      Adds session N: console (WinStation Console, client protocol 0) or remote desktop
      (WinStation RDP-Tcp#N unless given, client protocol 2), with NAME logged on (default
      state active) or nobody (default state connected). Makes its registry key
      HKLM\Software\Microsoft\Windows\CurrentVersion\Authentication\LogonUI\SessionData\N.
  session list
      One line per session: number, state, WinStation, client protocol, user, locked|unlocked.
  session EVENT N [USER]
      Changes session N and sends the session-change notice to every listening program of the
      session and to the service. Prints the number of listeners reached. EVENT (WTS code):
        connect (1)        console connect: active when a user is logged on, else connected
        disconnect (2)     console disconnect: disconnected
        remote-connect (3) remote connect: as connect
        remote-disconnect (4) remote disconnect: disconnected
        logon (5)          USER (or the session's user) logs on: active
        logoff (6)         the user logs off: nobody, connected
        lock (7)           locked
        unlock (8)         unlocked
  reg get KEY VALUE
      Prints the data of a value of HKEY_LOCAL_MACHINE (KEY like Software\Vendor\Key,
      optionally preceded by HKLM\).
  reg set KEY VALUE DATA [--qword]
      Writes a REG_SZ value (REG_QWORD with --qword: DATA a signed decimal); makes the key.
  reg del KEY VALUE
      Deletes a value.
  setting get NAME
      Prints an installation setting (byte strings hexadecimal, numbers decimal).
  setting set NAME VALUE
      Writes an installation setting.
  run [--system | --account NAME] [--log FILE] [--quiet] SESSION PROGRAM [ARGS...]
      Starts PROGRAM inside SESSION as that session's user (or LocalSystem, or NAME), with
      TV_MACHINE and TV_SESSION in its environment, records it in the process table and prints
      its process id (not with --quiet). PROGRAM NAME.exe runs the file NAME when there is no
      NAME.exe. A supervisor stays beside the program and records its exit code; it ends the
      program when the machine's folder is removed. The program
      has no console: its output is appended to FILE (default $TV_MACHINE/logs/PID).
  ps
      The running suite processes by session: process id, session, image name, account.
  kill PID
      Ends the process from outside with exit code 0, as a remote thread calling ExitProcess
      would, waits for its end and prints: process id, exit code.
  wait [--timeout MS] PID
      Waits until the process has ended and prints: process id, exit code (also for a
      process that has ended already). With --timeout it fails once MS have passed.
  eventlog
      Prints the event log: seconds since 1970, source, type, event id, text.
  actions
      Prints the lock and log-off requests of the suite's programs, one per call: seconds
      since 1970, session, lock|logoff. A lock locks the session and a log-off logs its user
      off, each sending its session-change notice as `session lock|logoff` does.
  service list
      One line per installed service: name, state (STOPPED, START_PENDING, STOP_PENDING,
      RUNNING, ...), checkpoint, Windows exit code, process id (0 when none). Services run as
      LocalSystem in session 0 and get every session-change notice as the session-change
      control.
  service status NAME
      The service's line as in `service list`, then its registration, one "name<TAB>value"
      line each: image (the image path), display (the display name), type, start (the start
      type), errorcontrol, and accepted (the controls it accepts, hexadecimal).
  service reports NAME
      Every status report of the service, oldest first: state, checkpoint, exit code.
  service start|stop NAME
      Starts the service (waits until its dispatcher runs) or sends it the stop control (waits
      until its handler has answered), as StartServiceW and ControlService do.
  service control NAME CONTROL
      Sends the control (a number, e.g. 128-255 user-defined) as ControlService does.
  cleanboot [MODE]
      Prints or sets how the machine was started, as GetSystemMetrics(SM_CLEANBOOT) reports it:
      0 normal, 1 safe mode, 2 safe mode with networking.
  clock
      Prints the machine's time of day in seconds since 1970: the held second, or the host's.
  clock hold [SECONDS]
      Holds the machine's time of day at SECONDS (default: the time now). Every program of the
      machine then reads that second, as stamps, ages and records do, until the clock is moved
      or released: a test decides exactly how old a stamp is, however fast the host runs.
  clock advance SECONDS
      Moves a held clock SECONDS on (back when negative).
  clock release
      The machine's time of day follows the host's again.
  shellruns
      Prints the programs opened through the shell and the taskkill runs, one per call:
      seconds since 1970, session, then "open", program, parameters (a program that names a
      file of the machine is also started), or "taskkill" and its arguments.
  taskkill [/F] [/T] /IM:IMAGE | /IM IMAGE | /PID ID
      The machine's taskkill.exe (also reached as $TV_MACHINE/system/taskkill.exe): ends, with
      exit code 1, every process of that image name (ignoring case) or id that the caller may
      end. Exit code 0, or 128 when none was found.
  icacls FILE /grant ACCOUNT:RIGHTS [/Q]
      The machine's icacls.exe ($TV_MACHINE/system/icacls.exe): checks the arguments and that
      FILE exists. Exit code 0, 2 for a missing file, 87 for bad arguments.
  wevtutil im|um MANIFEST
      The machine's wevtutil.exe ($TV_MACHINE/system/wevtutil.exe): reads the instrumentation
      manifest (well-formed XML; each provider with a guid and its resourceFileName and
      messageFileName naming files on the machine) and installs (im) or removes (um) the key
      HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\WINEVT\Publishers\{GUID} of each
      provider, with the values ResourceFileName, MessageFileName and ParameterFileName.
      Exit code 0, 2 for an unreadable file, 13 for a rejected manifest, 87 for bad arguments.
  toolruns
      Prints the runs of the machine's icacls.exe and wevtutil.exe, one per line: tool, exit
      code, the arguments (tab-separated).
  help, --help
      This text.
)",
        out);
    // These sections are printed by functions in key_verbs and desktop_verbs. Calling them here
    // puts their verbs after "help, --help" in the same listing.
    PrintKeyUsage(out);
    // This is the last section, so the desktop verbs close the help output.
    PrintDesktopUsage(out);
}

}  // namespace tv::tvmachine
