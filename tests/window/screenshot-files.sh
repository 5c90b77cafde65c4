# Sourced by the screenshot scripts: a work folder with the demo clips and a file that is not media,
# and the width of a saved picture.
#   needs: cli (the clipvane-cli program)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" --demo "$work/demo" >/dev/null
printf 'not a media file\n' >"$work/notes.avi"

# The width of a PNG (bytes 16..19 of the file hold it).
png_width() {
  od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}'
}
