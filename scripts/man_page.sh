#!/usr/bin/env bash
# Writes the manual page tarn.1, built from the help texts that the given
# tarn binary prints, so that page and program cannot disagree.
#
#   scripts/man_page.sh path/to/tarn [OUTPUT]     (default: standard output)
set -euo pipefail
tarn=$(realpath "${1:?usage: man_page.sh TARN_BINARY [OUTPUT]}")
if [ $# -gt 1 ]; then exec >"$2"; fi

# The help texts must not depend on the caller's settings.
export HOME=/nonexistent TARN_CONFIG=/nonexistent/config.json
unset XDG_CONFIG_HOME

version=$("$tarn" version | sed -n '1s/^tarn //p')
date=$("$tarn" version | sed -n 's/^built: *\([0-9-]*\).*/\1/p')

# Prints the body of section NAME ("Flags") of a help text on standard input.
section() {
  awk -v want="$1:" '
    /^[^ ].*:$/ { on = ($0 == want); next }
    /^$/ { if (on) print; next }
    on { print }'
}

# Everything after the first line (the title) and the Usage section.
description() {
  awk 'NR == 1 { next } /^[^ ].*:$/ { on = ($0 != "Usage:") } on || !/^ / && !/^[^ ].*:$/ { print }' |
    awk 'NR == 1 && /^$/ { next } { print }'
}

# Turns help lines into roff: "Name:" lines into subsection headings, "  term
# <two or more blanks> text" into tagged paragraphs, other indented lines into
# literal blocks and unindented lines into running text. The text follows a
# heading, which starts a paragraph itself: no .PP before the first line.
render() {
  awk -v heading="${1:-.SS}" '
    function pp() { if (started) print ".PP"; started = 1 }
    function esc(s) {
      gsub(/\\/, "\\e", s)
      gsub(/-/, "\\-", s)
      return s
    }
    function text(s) {
      gsub(/\\/, "\\e", s)
      if (s ~ /^[.\x27]/) s = "\\&" s
      return s
    }
    function close_block() {
      if (mode == "nf") print ".fi\n.RE"
      mode = ""
    }
    /^[^ ].*:$/ {
      close_block()
      sub(/:$/, "")
      if (heading == ".SS") print ".SS " text($0)
      else { pp(); print "\\fB" text($0) "\\fR" }
      started = 1
      next
    }
    /^$/ { close_block(); para = 1; next }
    /^  [^ ]/ {
      line = substr($0, 3)
      if (match(line, /   *[^ ]/) && line !~ /^tarn / && line !~ /^TARN_/) {
        term = substr(line, 1, RSTART - 1)
        desc = substr(line, RSTART + RLENGTH - 1)
        close_block()
        started = 1
        print ".TP"
        print "\\fB" esc(term) "\\fR"
        print text(desc)
        next
      }
      if (mode != "nf") { close_block(); print ".RS\n.nf"; mode = "nf"; started = 1 }
      print text(line)
      next
    }
    {
      if (mode == "nf") close_block()
      if (para || mode == "") { pp(); para = 0; mode = "p" }
      print text($0)
    }
    END { close_block() }'
}

help=$("$tarn" help)

cat <<ROFF
.TH TARN 1 "$date" "tarn $version" "User Commands"
.SH NAME
tarn \- terminal client for the Komari server-monitoring panel
.SH SYNOPSIS
.nf
$(section Usage <<<"$help" | sed '/^$/d; s/^  //; s/\\/\\e/g; s/-/\\-/g')
.fi
.SH DESCRIPTION
tarn watches the servers registered with a Komari panel: a full\-screen
dashboard with the servers as boxed cards or as a table and a detail screen
per server, a one\-shot summary for people (\fB\-\-once\fR) or programs
(\fB\-\-once \-\-json\fR), a check for monitoring systems (\fBtarn check\fR),
a settings file (\fBtarn config\fR) and a self\-update (\fBtarn update\fR).
.SH OPTIONS
$(section Flags <<<"$help" | render)
.PP
Durations are texts such as 5s, 1500ms or 1m30s.
.SH COMMANDS
.SS tarn version
Prints the version, the commit and the build time.
.SS tarn check
$("$tarn" check -h | description | render .PP)
.SS tarn config
Reads and changes the settings file; see SETTINGS.
.SS tarn update
$("$tarn" help update | description | awk '/^Default API URL:$/ { skip = 1; next } skip && /^$/ { skip = 0; next } !skip' | render .PP)
.SS tarn completion bash|zsh|fish
Prints a completion script for the shell.
The installed scripts are found by bash\-completion, zsh and fish;
to load one by hand, for example:
.RS
.nf
source <(tarn completion bash)
.fi
.RE
.SH SETTINGS
$("$tarn" help config | description | awk '/^Default path:$/ { skip = 1; next } skip && /^$/ { skip = 0; next } !skip' | render)
.SH KEYS
$("$tarn" help keys | description | render)
.SH ENVIRONMENT
.TP
\fBTARN_URL\fR, \fBTARN_API_KEY\fR, \fBTARN_INTERVAL\fR, \fBTARN_TIMEOUT\fR, \fBTARN_MODE\fR
the settings of the same names; they override the settings file, and flags override them.
.TP
\fBTARN_ASCII\fR, \fBTARN_NO_COLOR\fR, \fBNO_COLOR\fR
switch ASCII rendering or colourless output on when set to 1, true, yes or on.
.TP
\fBTARN_FILTER\fR, \fBTARN_SORT\fR, \fBTARN_SORT_REVERSE\fR, \fBTARN_MOUSE\fR
the view settings of the same names; the last two switch on like the above.
.TP
\fBTARN_CA_FILE\fR
a PEM file of certificate authorities to trust instead of the system's, as the setting
\fBca\-file\fR; \fB\-\-ca\-file\fR overrides it.
.TP
\fBCURL_CA_BUNDLE\fR, \fBSSL_CERT_FILE\fR
read, in this order, when no CA file is named by flag, \fBTARN_CA_FILE\fR or the settings file.
.TP
\fBSSL_CERT_DIR\fR
with no CA file named at all, a folder of certificates under their subject\-hash names
(as \fBopenssl rehash\fR writes them) trusted instead of the system's.
.TP
\fBTARN_HEADER\fR
one extra header, "Name: value", for every request to the Komari site; it replaces a header of
the same name from the settings file, and \fB\-\-header\fR replaces it.
.TP
\fBTARN_CONFIG\fR
the settings file to use instead of the default one.
.TP
\fBTARN_UPDATE_TOKEN\fR
a Gitea token for \fBtarn update\fR from a private repository.
.TP
\fBXDG_CONFIG_HOME\fR
where the default settings file is looked for.
.SH FILES
.TP
\fI\$XDG_CONFIG_HOME/tarn/config.json\fR, \fI~/.config/tarn/config.json\fR
the settings file, written by \fBtarn config init\fR and \fBtarn config set\fR.
.SH EXIT STATUS
.TP
0
success.
.TP
1
an error, reported on standard error as "tarn: " and the message.
.TP
2
a flag that cannot be parsed.
.PP
\fBtarn check\fR exits with 0 (OK), 1 (WARNING), 2 (CRITICAL) or 3 (UNKNOWN).
.SH EXAMPLES
.nf
$(section Examples <<<"$help" | sed '/^$/d; s/^  //; s/\\/\\e/g; s/-/\\-/g')
.fi
.SH SEE ALSO
The README, installed with the program in \fI/usr/share/doc/tarn/README.md\fR
(\fIshare/doc/tarn\fR under the installation prefix), describes the
installation, the JSON output of \fB\-\-once \-\-json\fR field by field, and the
settings of monitoring systems for \fBtarn check\fR.
ROFF
