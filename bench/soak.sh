#!/usr/bin/env bash
# A soak of whole acquisitions: N runs of `qm5host acquire` in a row, then N/10
# at once, each headless with an image of its own. Prints the runs that failed,
# the descriptors each run still held as it exited (counted by a small preloaded
# library at the very end of the process), the images missing or left where
# none should be, and the files left in the platform's private temporary
# folder, which the soak gives a private XDG_RUNTIME_DIR of its own.
# Usage: bench/soak.sh N [BIN_DIR]
set -euo pipefail
runs=${1:?usage: bench/soak.sh N [BIN_DIR]}
bin=${2:-build/default/bin}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "soak: N must be a whole number above 0, not $runs" >&2; exit 2; }
[ -x "$bin/qm5host" ] || { echo "soak: no qm5host in $bin (make build first)" >&2; exit 2; }
at_once=$(( runs / 10 ))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
mkdir "$work/out" "$work/fds" "$work/err"
temp_folder=$work/runtime/win16

# A descriptor open when the process ends that was not open when it began was
# never closed. The count is taken by a destructor that runs after main's.
fd_counter=
if command -v cc >/dev/null; then
  cat >"$work/fd_count.c" <<'EOF'
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum { kTracked = 65536 };
static unsigned char inherited[kTracked];

static void listOpen(DIR* dir, void (*each)(int fd, void* data), void* data) {
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        int fd = atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd != dirfd(dir)) each(fd, data);
    }
}

static void markInherited(int fd, void* data) {
    (void)data;
    if (fd >= 0 && fd < kTracked) inherited[fd] = 1;
}

__attribute__((constructor)) static void noteInheritedDescriptors(void) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    listOpen(dir, markInherited, NULL);
    closedir(dir);
}

__attribute__((destructor)) static void countOpenDescriptors(void) {
    const char* folder = getenv("SOAK_FD_FOLDER");
    DIR* dir = folder ? opendir("/proc/self/fd") : NULL;
    if (!dir) return;
    char report[8192] = "";
    int used = 0, open = 0;
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        int fd = atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == dirfd(dir) || (fd >= 0 && fd < kTracked && inherited[fd])) continue;
        char link[64], target[512];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        target[n < 0 ? 0 : n] = '\0';
        ++open;
        if (used < (int)sizeof report - 600) used += snprintf(report + used, sizeof report - used, " %d:%s", fd, target);
    }
    closedir(dir);
    char path[4096];
    snprintf(path, sizeof path, "%s/%d", folder, (int)getpid());
    FILE* out = fopen(path, "w");
    if (!out) return;
    fprintf(out, "%d%s\n", open, report);
    fclose(out);
}
EOF
  cc -shared -fPIC -O2 -o "$work/fd_count.so" "$work/fd_count.c" && fd_counter=$work/fd_count.so
fi

acquire() {  # NAME: one run, its status in err/NAME.status
  local name=$1 status=0
  env -u TMP -u TEMP XDG_RUNTIME_DIR="$work/runtime" SOAK_FD_FOLDER="$work/fds" \
    ${fd_counter:+LD_PRELOAD="$fd_counter"} \
    "$bin/qm5host" acquire -o "$work/out/$name.png" >/dev/null 2>"$work/err/$name" || status=$?
  echo "$status" >"$work/err/$name.status"
}

seconds() { date +%s.%N; }

start=$(seconds)
for i in $(seq "$runs"); do acquire "row-$i"; done
row_time=$(echo "$(seconds) - $start" | bc)

start=$(seconds)
pids=()
for i in $(seq "$at_once"); do
  acquire "once-$i" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
once_time=$(echo "$(seconds) - $start" | bc)

failed=0
report_failures() {  # PREFIX COUNT LABEL SECONDS
  local prefix=$1 count=$2 label=$3 took=$4 bad=0
  for i in $(seq "$count"); do
    local name=$prefix-$i status
    status=$(cat "$work/err/$name.status")
    if [ "$status" != 0 ]; then
      bad=$((bad + 1))
      echo "  $name exited $status: $(tr '\n' ' ' <"$work/err/$name" | cut -c1-200)"
      [ -e "$work/out/$name.png" ] && echo "  $name left an image although it failed"
    elif [ ! -s "$work/out/$name.png" ]; then
      bad=$((bad + 1))
      echo "  $name exited 0 without its image"
    fi
  done
  printf '%-9s %5d runs, %d failed, %.1f s\n' "$label:" "$count" "$bad" "$took"
  failed=$((failed + bad))
}
echo "soak: qm5host acquire from $bin; temporary folder $temp_folder"
report_failures row "$runs" "in a row" "$row_time"
[ "$at_once" -gt 0 ] && report_failures once "$at_once" "at once" "$once_time"

total=$((runs + at_once))
if [ -n "$fd_counter" ]; then
  reported=$(find "$work/fds" -type f | wc -l)
  holding=0 most=0
  for f in "$work/fds"/*; do
    [ -e "$f" ] || continue
    read -r n rest <"$f"
    [ "$n" -gt 0 ] && { holding=$((holding + 1)); [ "$holding" -le 5 ] && echo "  pid ${f##*/} held$rest"; }
    [ "$n" -gt "$most" ] && most=$n
  done
  echo "descriptors opened and still open at exit: $holding of $reported runs held any (most: $most); $((total - reported)) runs ended without the count"
  [ "$holding" -gt 0 ] && failed=$((failed + 1))
else
  echo "descriptors: not counted (no C compiler for the counter)"
fi

stray=$(find "$work/out" -type f ! -name '*.png' | wc -l)
left=$( [ -d "$temp_folder" ] && find "$temp_folder" -mindepth 1 | wc -l || echo 0)
echo "files left: $left in the temporary folder, $stray beside the images"
[ "$left" -gt 0 ] && find "$temp_folder" -mindepth 1 | head -5 | sed 's/^/  /'
[ $((left + stray)) -gt 0 ] && failed=$((failed + 1))
[ "$failed" -eq 0 ]
