# SPDX-FileCopyrightText: The zeph authors
# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash disable=SC2034  # sourced; the lists are the callers'
# Sourced by the other scripts: makes sure the Debian packages that zeph
# needs are present. As root it installs what is missing; otherwise it
# names exactly what is missing and how to install it.

# Packages that build and test zeph (groff and mandoc check the manual
# pages).
ZEPH_PACKAGES_BUILD="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev libyaml-cpp-dev libsqlite3-dev groff-base mandoc"

# Packages that build and check the Debian packages (scripts/package) and
# the manual pages.
ZEPH_PACKAGES_PACKAGE="debhelper dpkg-dev fakeroot lintian mandoc groff-base"

# Packages of the Ansible collection (its checks: ansible-lint) and the
# fleet test over SSH.
ZEPH_PACKAGES_FLEET="python3 ansible-core ansible-lint openssh-server openssh-client iproute2 util-linux"

# Packages of the metrics' test: promtool, the node exporter it scrapes,
# and the parser of what it serves.
ZEPH_PACKAGES_METRICS="prometheus prometheus-node-exporter python3-prometheus-client"

# Packages of the tree's own checks (scripts/lint): licence information
# and the shell scripts.
ZEPH_PACKAGES_LINT="reuse shellcheck"

# zeph_ensure_packages PKG...: installs or reports the missing ones.
zeph_ensure_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "zeph: installing ${missing[*]}" >&2
        apt-get update -qq >/dev/null &&
            DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null || {
            echo "zeph: could not install ${missing[*]}" >&2
            return 1
        }
        return 0
    fi
    echo "zeph: missing Debian packages: ${missing[*]}" >&2
    echo "zeph: install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
}
