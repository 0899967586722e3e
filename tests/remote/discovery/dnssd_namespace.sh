#!/bin/sh
# Runs a command beside a real DNS-SD responder: a D-Bus system bus and avahi-daemon,
# started inside a private network and mount namespace, so that no multicast packet
# can reach a real network and nothing of the machine's own bus or daemon is
# touched. The namespace holds loopback and a pair of virtual interfaces joined only
# to each other (avahi-daemon never serves a loopback interface): the responder
# works on zkv0, 192.0.2.1, and publishes one service, "Office" of type _zsrv._tcp
# on port 15999, for the host name "zktest".
#
#   dnssd_namespace.sh COMMAND [ARGUMENTS...]
#
# Exit status: the command's, or 77 when the namespace or the daemons cannot be had
# on this machine (the reason goes to stderr).
set -u

skip() {
  echo "dnssd_namespace: $*" >&2
  exit 77
}

if [ "${ZK_DNSSD_INSIDE:-}" != 1 ]; then
  command -v unshare >/dev/null || skip "unshare is missing"
  command -v avahi-daemon >/dev/null || skip "avahi-daemon is missing"
  command -v dbus-daemon >/dev/null || skip "dbus-daemon is missing"
  work=$(mktemp -d /tmp/zk_dnssd.XXXXXX) || skip "no temporary folder"
  trap 'rm -rf "$work"' EXIT
  if [ "$(id -u)" -eq 0 ]; then flags=-nm; else flags=-rnm; fi
  unshare $flags true 2>/dev/null || skip "no private network and mount namespace can be made here"
  ZK_DNSSD_INSIDE=1 ZK_DNSSD_WORK=$work unshare $flags --propagation private sh "$0" "$@"
  exit $?
fi

work=$ZK_DNSSD_WORK
mkdir -p "$work/services" "$work/dbus" "$work/avahi" || skip "cannot fill $work"
cat >"$work/services/zsrv.service" <<'XML'
<?xml version="1.0" standalone='no'?>
<!DOCTYPE service-group SYSTEM "avahi-service.dtd">
<service-group>
  <name>Office</name>
  <service>
    <type>_zsrv._tcp</type>
    <port>15999</port>
  </service>
</service-group>
XML
cat >"$work/avahi.conf" <<'CONF'
[server]
host-name=zktest
use-ipv4=yes
use-ipv6=no
allow-interfaces=zkv0
[publish]
publish-hinfo=no
publish-workstation=no
CONF

ip link set lo up && ip link add zkv0 type veth peer name zkv1 && ip link set zkv1 up &&
  ip link set zkv0 multicast on up && ip addr add 192.0.2.1/24 dev zkv0 || skip "the interfaces cannot be set up"
mount --bind "$work/dbus" /run/dbus 2>/dev/null || { mkdir -p /run/dbus && mount --bind "$work/dbus" /run/dbus; } ||
  skip "cannot mount a private /run/dbus"
mkdir -p /run/avahi-daemon && mount --bind "$work/avahi" /run/avahi-daemon || skip "cannot mount a private /run/avahi-daemon"
mount --bind "$work/services" /etc/avahi/services || skip "cannot mount the services folder"

# Waits up to 5 seconds for the socket $1 of the daemon whose process is $2.
await_socket() {
  tries=0
  until [ -S "$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 50 ] && kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
}

# Both daemons stay children of this shell, so that they are ended and waited for
# here whatever the command does.
dbus-daemon --system --nofork 2>/dev/null &
bus_pid=$!
trap 'kill "$bus_pid" 2>/dev/null; wait' EXIT
await_socket /run/dbus/system_bus_socket "$bus_pid" || skip "the system bus does not start"
avahi-daemon --no-drop-root --no-chroot -f "$work/avahi.conf" 2>/dev/null &
avahi_pid=$!
trap 'kill "$avahi_pid" "$bus_pid" 2>/dev/null; wait' EXIT
await_socket /run/avahi-daemon/socket "$avahi_pid" || skip "avahi-daemon does not start"
# The daemon publishes a moment after its socket appears, once probing is done.
sleep 2

AVAHI_COMPAT_NOWARN=1 "$@"
