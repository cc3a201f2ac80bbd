# Sourced by play.sh, test.sh, package.sh, web.sh and fuzz/run.sh: installs
# the Debian packages the build needs, and the extra ones named, that are not
# installed yet. Configuring and building are left to the script that sources
# it. Usage: source scripts/setup.sh [extra packages...]
set -euo pipefail

packages=(g++ cmake make pkgconf libsdl2-dev libsdl2-mixer-dev libfluidsynth-dev libvorbis-dev libpng-dev
          nlohmann-json3-dev libtomlplusplus-dev libsodium-dev libcurl4-openssl-dev timgm6mb-soundfont "$@")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
