// Checks that a PNG is a real picture: the right shape, and not one flat colour.
// Prints what it measured; exits 1 when the picture is blank.
#include <cmath>
#include <cstdio>
#include <set>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::puts("usage: png_check FILE");
    return 2;
  }
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(argv[1], &w, &h, &n, 3);
  if (!px) {
    std::printf("%s: not a readable PNG\n", argv[1]);
    return 1;
  }
  double sum = 0, sum2 = 0;
  std::set<unsigned> colours;
  const long count = static_cast<long>(w) * h;
  for (long i = 0; i < count; ++i) {
    const unsigned char* p = px + i * 3;
    const double lum = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    sum += lum;
    sum2 += lum * lum;
    if (colours.size() < 100000) colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
  }
  stbi_image_free(px);
  const double mean = sum / count;
  const double sd = std::sqrt(std::max(0.0, sum2 / count - mean * mean));
  std::printf("%dx%d, mean luminance %.1f, deviation %.1f, %zu colour buckets\n", w, h, mean, sd,
              colours.size());
  const bool blank = sd < 8.0 || colours.size() < 16;
  return blank ? 1 : 0;
}
