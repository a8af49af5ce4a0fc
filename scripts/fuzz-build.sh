# Sourced by the fuzz scripts: configures the clang build (libFuzzer + ASan + UBSan) in
# $build and builds the given targets. Expects $top and $build.
#   fuzz_build TARGET...
fuzz_build() {
  local san="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDRIN_FUZZ=ON \
    "-DCMAKE_C_FLAGS=$san" "-DCMAKE_CXX_FLAGS=$san" >/dev/null
  ninja -C "$build" -j2 "$@"
}
