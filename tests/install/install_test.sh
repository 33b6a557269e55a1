#!/usr/bin/env bash
# The install test. Installs this build the two ways a person gets the game, and runs what was
# installed:
#   1. `cmake --install --strip` into an unusual prefix: nothing may depend on where it lands;
#   2. the Debian packages CPack makes from the build, unpacked with `dpkg -x` into a fresh
#      folder, and, when run as root where a private overlay of / can be mounted, installed
#      for real with `dpkg -i` into that throwaway root (tests/install/in_sandbox.sh): the
#      maintainer scripts run and the server starts as its service would. Nothing on the
#      machine changes either way.
# In each tree: the files a desktop expects (entry, icons, metainfo, licence), the validators,
# no path of the build or source tree anywhere, --help/--version, and the game started on the
# offscreen driver for a screenshot, finding its resources by itself and saving under
# XDG_DATA_HOME. The screenshots stay in <build>/install-test/ to look at.
#
# usage: install_test.sh <build dir> <source dir> <version> plain|sanitized
set -euo pipefail

build="$(cd "$1" && pwd -P)"
source="$(cd "$2" && pwd -P)"
version="$3"
kind="${4:-plain}"

app_id=org.marchlands.Marchlands
icon_sizes=(16 22 24 32 48 64 128 256 512)
work="$(mktemp -d "${TMPDIR:-/tmp}/marchlands-install.XXXXXX")"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then kill -KILL "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
shots="$build/install-test"
mkdir -p "$shots"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
skip() { echo "SKIP: $*"; }

need_file() {
    [ -f "$1" ] || fail "missing ${1#"$work"/}"
}

# Runs a program of an installed tree with a clean environment: no settings of ours, home and
# XDG folders in the work folder, offscreen video, no sound device, from a neutral folder.
run_installed() {
    local home="$1"
    shift
    (cd "$work" && env -u MARCHLANDS_RESOURCES -u MARCHLANDS_DATA_DIR -u MARCHLANDS_LOCALE \
        HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
        SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$@")
}

# check_game <prefix> <label>: everything the game package promises, under <prefix>.
check_game() {
    local prefix="$1" label="$2"
    local bin="$prefix/bin/marchlands" share="$prefix/share"
    echo "== game installed by $label"

    [ -x "$bin" ] || {
        fail "$label: no executable bin/marchlands"
        return
    }
    need_file "$share/marchlands/Resources/Translations/Translations.csv"
    need_file "$share/marchlands/Resources/Templates/USA.json"
    need_file "$share/marchlands/Resources/Images/Logo.png"
    need_file "$share/doc/marchlands/copyright"
    need_file "$share/doc/marchlands/CREDITS.md"
    need_file "$share/doc/marchlands/changelog.gz"
    need_file "$share/man/man6/marchlands.6.gz"

    local desktop="$share/applications/$app_id.desktop"
    local metainfo="$share/metainfo/$app_id.metainfo.xml"
    need_file "$desktop"
    need_file "$metainfo"
    for size in "${icon_sizes[@]}"; do
        local icon="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
        if [ ! -f "$icon" ]; then
            fail "$label: no ${size}x${size} icon"
        elif ! file -b "$icon" | grep -q "^PNG image data, $size x $size,"; then
            fail "$label: ${size}x${size} icon is $(file -b "$icon")"
        fi
    done

    # The desktop entry starts our binary and names our icon.
    grep -qx "Exec=marchlands" "$desktop" || fail "$label: desktop entry does not run marchlands"
    grep -qx "Icon=$app_id" "$desktop" || fail "$label: desktop entry does not name the icon $app_id"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "$label: desktop-file-validate"
    else
        skip "desktop-file-validate is not installed (Debian package desktop-file-utils)"
    fi
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net --explain "$metainfo" >"$work/appstream.log" 2>&1 ||
            fail "$label: appstreamcli validate: $(cat "$work/appstream.log")"
    else
        skip "appstreamcli is not installed (Debian package appstream)"
    fi
    grep -q "<release version=\"$version\"" "$metainfo" || fail "$label: metainfo's release is not $version"

    # Nothing installed may point back into the tree it was built from: no source or build
    # path in any file, binaries included. Sanitizer builds carry their source locations for
    # the reports, and are never shipped.
    if [ "$kind" = sanitized ]; then
        skip "build path check in a sanitizer build"
    else
        local leaks
        leaks="$(grep -rlF -e "$source" -e "$build" "$prefix" || true)"
        [ -z "$leaks" ] || fail "$label: build paths in: ${leaks//$'\n'/ }"
    fi

    # Command-line manners.
    local out rc
    out="$(run_installed "$work/home-cli" "$bin" --version)" || fail "$label: --version failed"
    [ "$out" = "marchlands $version" ] || fail "$label: --version printed '$out', not 'marchlands $version'"
    out="$(run_installed "$work/home-cli" "$bin" --help)" || fail "$label: --help failed"
    grep -q "^usage: marchlands" <<<"$out" || fail "$label: --help printed no usage"
    rc=0
    run_installed "$work/home-cli" "$bin" --no-such-option 2>/dev/null || rc=$?
    [ "$rc" -eq 2 ] || fail "$label: an unknown option exits with $rc, not 2"

    # The installed game on the offscreen driver: its own resources, its save in XDG_DATA_HOME.
    local home="$work/home-$label" shot="$shots/$label.png"
    rm -f "$shot"
    rc=0
    run_installed "$home" "$bin" --screenshot "$shot" --frames 30 >"$work/game.log" 2>&1 || rc=$?
    if [ "$rc" -ne 0 ]; then
        fail "$label: the game exited with $rc: $(cat "$work/game.log")"
    elif ! file -b "$shot" | grep -q "^PNG image data, 1280 x 720,"; then
        fail "$label: no 1280x720 screenshot: $(file -b "$shot" 2>&1)"
    fi
    if grep -E "Resources folder not found|not found:|no map template" "$work/game.log"; then
        fail "$label: the installed game did not find its resources"
    fi
    [ -f "$home/.local/share/Marchlands/Marchlands/myPlayerPrefs.sav" ] ||
        fail "$label: no save file under XDG_DATA_HOME"

    # MARCHLANDS_RESOURCES still wins over the installed resources: an empty folder there is a
    # damaged installation, named, with exit status 2.
    mkdir -p "$work/empty"
    rc=0
    run_installed "$home" env MARCHLANDS_RESOURCES="$work/empty" "$bin" --screenshot "$work/empty.png" \
        --frames 1 >"$work/override.log" 2>&1 || rc=$?
    [ "$rc" -eq 2 ] || fail "$label: empty resources exit with $rc, not 2"
    grep -q "data folder $work/empty is incomplete" "$work/override.log" ||
        fail "$label: MARCHLANDS_RESOURCES did not override the installed resources"
}

# check_server <prefix> <etc> <label>: the server, its unit and its configuration.
check_server() {
    local prefix="$1" etc="$2" label="$3"
    echo "== server installed by $label"
    local bin="$prefix/bin/marchlands-server"
    [ -x "$bin" ] || {
        fail "$label: no executable bin/marchlands-server"
        return
    }
    need_file "$etc/marchlands-server/marchlands-server.env"
    need_file "$prefix/lib/systemd/system/marchlands-server.service"
    need_file "$prefix/share/doc/marchlands-server/copyright"
    local out
    out="$(run_installed "$work/home-cli" "$bin" --version)" || fail "$label: server --version failed"
    [ "$out" = "marchlands-server $version" ] ||
        fail "$label: server --version printed '$out', not 'marchlands-server $version'"
    out="$(run_installed "$work/home-cli" "$bin" --help)" || fail "$label: server --help failed"
    grep -q "^Usage: marchlands-server" <<<"$out" || fail "$label: server --help printed no usage"
    run_server "$bin" "$label"
}

# run_server <binary> <label>: the installed server on loopback, on free ports, with a new
# database and a certificate of its own, asked for the popular list as the game asks for it.
run_server() {
    local bin="$1" label="$2"
    if ! command -v openssl >/dev/null || ! command -v curl >/dev/null; then
        skip "$label: starting the server needs openssl and curl"
        return
    fi
    local dir="$work/server-$label"
    mkdir -p "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
        -addext subjectAltName=IP:127.0.0.1 -keyout "$dir/key.pem" -out "$dir/cert.pem" >/dev/null 2>&1
    # exec, so that $! is the server itself and the signal below reaches it.
    (cd "$work" && exec env HOME="$dir" "$bin" --bind 127.0.0.1 --map-port 0 --message-port 0 --admin-port 0 \
        --cert "$dir/cert.pem" --key "$dir/key.pem" --database "$dir/maps.db") >"$dir/out" 2>"$dir/err" &
    server_pid=$!
    local port=""
    for _ in $(seq 1 200); do
        port="$(sed -n 's/^ready map_port=\([0-9]*\) .*/\1/p' "$dir/out")"
        [ -n "$port" ] && break
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$port" ]; then
        fail "$label: the installed server did not start: $(cat "$dir/err")"
    else
        local reply
        reply="$(curl -sS --max-time 20 --cacert "$dir/cert.pem" \
            "https://127.0.0.1:$port/popular?item_index=0&count=6" 2>&1)" || true
        # The reply is the game's list record (strData) holding the team's seeded maps.
        if ! grep -q "strData" <<<"$reply" || ! grep -q "map_name" <<<"$reply"; then
            fail "$label: the popular list from the installed server was: $reply"
        fi
    fi
    # It stops cleanly on the service manager's signal.
    kill -TERM "$server_pid" 2>/dev/null || true
    local rc=0
    wait "$server_pid" || rc=$?
    server_pid=""
    [ "$rc" -eq 0 ] || fail "$label: the server exited with $rc on SIGTERM: $(cat "$dir/err")"
}

# dpkg_sandbox <.deb files...>: `dpkg -i` into an overlay of the machine's root in a private
# mount namespace, so the packages' scripts run for real and every change they make is thrown
# away with the namespace.
dpkg_sandbox() {
    if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
        skip "dpkg -i: needs root and a private mount namespace; the packages were only unpacked"
        return
    fi
    local sandbox="$work/sandbox"
    mkdir -p "$sandbox/upper" "$sandbox/work" "$sandbox/root" "$sandbox/debs"
    cp "$@" "$sandbox/debs/"
    cp "$source/tests/install/in_sandbox.sh" "$sandbox/"
    local rc=0
    # shellcheck disable=SC2016
    unshare --mount --propagation private bash -c '
        set -e
        sandbox="$1"
        root="$sandbox/root"
        mount -t overlay overlay -o "lowerdir=/,upperdir=$sandbox/upper,workdir=$sandbox/work" "$root" ||
            exit 78
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        # The work folder may be on another file system than /: bring the files in.
        mkdir -p "$root/marchlands-install-test"
        cp -r "$sandbox/debs" "$sandbox/in_sandbox.sh" "$root/marchlands-install-test/"
        exec chroot "$root" bash /marchlands-install-test/in_sandbox.sh /marchlands-install-test/debs "$2"
    ' _ "$sandbox" "$version" || rc=$?
    case "$rc" in
        0) echo "== dpkg -i into a throwaway root: passed" ;;
        77) skip "dpkg -i: a dependency of the packages is not installed on this machine" ;;
        78) skip "dpkg -i: this machine does not allow an overlay of / (the packages were only unpacked)" ;;
        *) fail "dpkg -i into a throwaway root" ;;
    esac
}

# ---- 1. cmake --install into a prefix of its own
prefix="$work/opt/marchlands"
cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log" ||
    { cat "$work/install.log" >&2; exit 1; }
check_game "$prefix" cmake-install
if [ -e "$prefix/bin/marchlands-server" ]; then
    check_server "$prefix" "$prefix/etc" cmake-install
fi

# ---- 2. the Debian packages, unpacked
if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
    skip "the Debian packages: dpkg-deb or dpkg-shlibdeps is not installed (Debian package dpkg-dev)"
else
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/packages" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; exit 1; }
    debs="$(find "$work/packages" -maxdepth 1 -name '*.deb' -print)"
    game_deb="$(grep "/marchlands_${version}_[^/]*\.deb$" <<<"$debs" || true)"
    [ -n "$game_deb" ] || { fail "no game package among: $debs"; exit 1; }
    depends="$(dpkg-deb -f "$game_deb" Depends)"
    for dep in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 fonts-noto-core fonts-noto-cjk; do
        grep -q "\b$dep\b" <<<"$depends" || fail "the game package does not depend on $dep: $depends"
    done
    [ "$(dpkg-deb -f "$game_deb" Version)" = "$version" ] || fail "the game package's version is not $version"

    root="$work/root"
    while read -r deb; do
        dpkg-deb -x "$deb" "$root"
    done <<<"$debs"
    check_game "$root/usr" deb

    server_deb="$(grep "/marchlands-server_${version}_[^/]*\.deb$" <<<"$debs" || true)"
    if [ -n "$server_deb" ]; then
        check_server "$root/usr" "$root/etc" deb
        dpkg-deb -e "$server_deb" "$work/server-control"
        for script in postinst prerm postrm; do
            [ -x "$work/server-control/$script" ] || fail "the server package has no $script"
            sh -n "$work/server-control/$script" || fail "the server package's $script is not valid sh"
        done
        grep -qx /etc/marchlands-server/marchlands-server.env "$work/server-control/conffiles" ||
            fail "the server's configuration is not a conffile"
        for dep in adduser openssl; do
            grep -q "\b$dep\b" <<<"$(dpkg-deb -f "$server_deb" Depends)" ||
                fail "the server package does not depend on $dep"
        done
    elif [ -e "$prefix/bin/marchlands-server" ]; then
        fail "the server is built but no server package was made"
    else
        skip "the server package: marchlands-server is not part of this build"
    fi

    mapfile -t deb_files <<<"$debs"
    dpkg_sandbox "${deb_files[@]}"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install test passed; screenshots in $shots"
