#!/bin/sh
# Runs inside the systemd container as root (.ci/steps/40-package.sh):
#   rights-check.sh PACKAGE.deb MODEM-SIM
# Installs the package, checks the group and data directory it sets up, runs the Console as
# a user in the groups vyksms and dialout (status, a store list, the start-up files and a
# configuration write, a modem test against modem-sim), shows that the polkit action
# resolves, that the elevated copy run through pkexec and that action refuses every command
# line the windows never build and runs one they do, that nothing in /var/lib/vyksms/ is
# open to other users, then removes the package (data kept) and purges it (data gone).
set -eu
deb=$1
modem_sim=$2
data=/var/lib/vyksms
user=vykuser
action=org.vyksms.console.elevate

step() { echo; echo "--- $*"; }
fail() { echo "rights-check: $*" >&2; exit 1; }
as() { u=$1; shift; setpriv --reuid="$u" --regid="$u" --init-groups "$@"; }
mode() { stat -c '%a %U:%G' "$1"; }

step "install $deb"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
dpkg -s vyksms-console | sed -n 's/^\(Version\|Depends\): /  &/p'
getent group vyksms || fail "no group vyksms"
echo "$data: $(mode $data)"
[ "$(mode $data)" = "2770 root:vyksms" ] || fail "$data is not 2770 root:vyksms"
[ "$(readlink -f /usr/bin/vyksms-console)" = /usr/lib/vyksms/vyksms-console ] \
  || fail "/usr/bin/vyksms-console does not lead to /usr/lib/vyksms/vyksms-console"

step "users: $user (vyksms, dialout), vykmate (vyksms), vykother (no group)"
useradd -m -G vyksms,dialout "$user"
useradd -m -G vyksms vykmate
useradd -m vykother
id "$user"

step "as $user: vyksms-console --status (the services are not installed: exit 1)"
rc=0
as "$user" vyksms-console --status || rc=$?
[ "$rc" = 1 ] || fail "--status exited $rc, expected 1 without the gateway service"

step "as $user: vyksms-console --list received-sms"
as "$user" vyksms-console --list received-sms

step "start-up files the Console created as $user"
for f in SMSGW.INI MMSC.INI; do
  echo "$f: $(mode $data/$f)"
  [ "$(mode $data/$f)" = "660 $user:vyksms" ] || fail "$f is not 660 $user:vyksms"
done

step "as $user: configuration write through the Console (/MODEMTEST without rights)"
as "$user" vyksms-console /MODEMTEST
cat $data/MODEMTEST.INI
grep -qx 'Result=Administrative rights are required for this test.' $data/MODEMTEST.INI \
  || fail "MODEMTEST.INI lacks the Console's Result line"
echo "MODEMTEST.INI: $(mode $data/MODEMTEST.INI)"
case "$(mode $data/MODEMTEST.INI)" in
  "660 $user:vyksms") ;;
  *) fail "MODEMTEST.INI is not 660 $user:vyksms" ;;
esac

step "group sharing: vykmate may write $user's SMSGW.INI, vykother may not enter $data"
as vykmate sh -c "test -w $data/SMSGW.INI && test -w $data" || fail "vykmate cannot write"
if as vykother ls $data >/dev/null 2>&1; then fail "vykother can read $data"; fi
echo "ok"

step "as $user: modem test against modem-sim"
install -m 0755 "$modem_sim" /usr/local/bin/modem-sim
out=$(mktemp)
# setpriv itself in the background (not the function), so that $! is modem-sim's own id.
setpriv --reuid="$user" --regid="$user" --init-groups /usr/local/bin/modem-sim --pin 1234 \
  >"$out" 2>&1 &
sim=$!
dev=""
for _ in $(seq 1 50); do
  dev=$(grep -o '/dev/pts/[0-9]*' "$out" | head -n1 || true)
  [ -n "$dev" ] && break
  sleep 0.1
done
[ -n "$dev" ] || { cat "$out"; kill "$sim"; fail "modem-sim printed no device"; }
rc=0
as "$user" vyksms-console --test-modem "$dev" --pin 1234 || rc=$?
kill "$sim" 2>/dev/null || true
wait "$sim" 2>/dev/null || true
! kill -0 "$sim" 2>/dev/null || fail "modem-sim still runs"
[ "$rc" = 0 ] || fail "--test-modem $dev exited $rc"

step "polkit: the action the Console's elevation uses"
pkaction --action-id "$action" --verbose >/tmp/pkaction.txt || fail "pkaction cannot resolve $action"
cat /tmp/pkaction.txt
grep -q 'org.freedesktop.policykit.exec.path -> /usr/lib/vyksms/vyksms-console$' /tmp/pkaction.txt \
  || fail "the action does not name /usr/lib/vyksms/vyksms-console"
if grep -q 'org.freedesktop.policykit.exec.allow_gui' /tmp/pkaction.txt; then
  fail "the action hands the display to the elevated copy, which opens no window"
fi
[ "$(grep -c 'implicit \(any\|inactive\|active\): *auth_admin_keep$' /tmp/pkaction.txt)" = 3 ] \
  || fail "not auth_admin_keep for any, inactive and active"
echo "as root: pkexec /usr/lib/vyksms/vyksms-console --version (runs, and is refused by the"
echo "elevated copy: exit 2, it takes only what the windows ask)"
rc=0
pkexec /usr/lib/vyksms/vyksms-console --version || rc=$?
[ "$rc" = 2 ] || fail "pkexec vyksms-console --version exited $rc, expected 2"
echo "as $user: pkcheck (exit 2: an administrator must authenticate, no agent here; the"
echo "authorization is kept after the challenge)"
rc=0
as "$user" sh -c "pkcheck --action-id $action --process \$\$" >/tmp/pkcheck.txt 2>&1 || rc=$?
cat /tmp/pkcheck.txt
[ "$rc" = 2 ] || fail "pkcheck exited $rc, expected 2 (authentication required)"
grep -q 'retains_authorization_after_challenge=1' /tmp/pkcheck.txt || fail "not kept (_keep)"

step "pkexec as $user: the elevated copy refuses what the windows never ask of it"
# An administrator's consent for $user, given by a polkit rule (nobody can type a password
# here): pkexec then runs the Console as root, as after a real confirmation.
rule=/etc/polkit-1/rules.d/49-vyk-rights-check.rules
printf '%s\n' 'polkit.addRule(function(action, subject) {' \
  "  if (action.id == \"$action\" && subject.user == \"$user\") return polkit.Result.YES;" \
  '});' >"$rule"
sleep 2  # polkitd reloads its rules when the folder changes
console=/usr/lib/vyksms/vyksms-console
planted=$(mktemp -d)
refused() {
  rc=0
  as "$user" pkexec "$console" "$@" >/tmp/pkexec.out 2>/tmp/pkexec.err || rc=$?
  echo "  pkexec vyksms-console $* -> $rc: $(cat /tmp/pkexec.err)"
  [ "$rc" = 2 ] || { cat /tmp/pkexec.out; fail "pkexec $* exited $rc, expected 2 (refused)"; }
  grep -q '^vyksms-console: refused under pkexec: ' /tmp/pkexec.err || fail "pkexec $*: no refusal line"
  [ "$(wc -l </tmp/pkexec.err)" = 1 ] || fail "pkexec $*: more than one line"
}
refused
refused /WIZARD
refused --data-dir $data/ --relay-messages
refused --data-dir $data/ --relay-messages --rules-dir "$planted" --ignore-modem-for-modemmanager /dev/null
refused --data-dir $data/ --relay-messages --ignore-modem-for-modemmanager /dev/null --rules-dir "$planted"
refused --data-dir $data/ --relay-messages --modem-dir "$planted" /MODEMTEST
refused --data-dir $data/ --relay-messages --user-services /STARTSERVICE
refused --data-dir $data/ --relay-messages --status
refused --data-dir $data/ --relay-messages /STOPSERVICE /STARTSERVICE
refused --data-dir $data/ /STOPSERVICE
refused --relay-messages /STOPSERVICE
[ -z "$(ls -A "$planted")" ] || fail "a refused copy wrote into $planted"
rmdir "$planted"
echo "allowed, as the windows ask it: /STOPSERVICE (nothing installed: its box comes back)"
rc=0
as "$user" pkexec "$console" --data-dir $data/ --relay-messages /STOPSERVICE >/tmp/pkexec.out \
  2>/tmp/pkexec.err || rc=$?
cat /tmp/pkexec.out /tmp/pkexec.err
[ "$rc" = 0 ] || fail "pkexec /STOPSERVICE exited $rc, expected 0"
grep -q '^vyksms-box	' /tmp/pkexec.out || fail "pkexec /STOPSERVICE relayed no box"
rm -f "$rule"

step "nothing under $data writable (or readable) by others"
ls -lA $data
w=$(find $data -perm -o+w)
[ -z "$w" ] || fail "writable by others: $w"
r=$(find $data -perm -o+r)
[ -z "$r" ] || fail "readable by others: $r"
echo "none"

step "remove: program files go, $data stays"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq vyksms-console >/dev/null
for f in /usr/lib/vyksms /usr/bin/vyksms-console /usr/share/polkit-1/actions/$action.policy; do
  [ ! -e "$f" ] || fail "$f is still there after remove"
done
[ -f $data/SMSGW.INI ] || fail "$data lost its files on remove"
echo "$data after remove: $(mode $data), $(find $data -mindepth 1 -maxdepth 1 -printf '%f ')"

step "purge: $data goes"
dpkg --purge vyksms-console >/dev/null
[ ! -e $data ] || fail "$data is still there after purge"
echo "gone"
echo
echo "rights-check: OK"
