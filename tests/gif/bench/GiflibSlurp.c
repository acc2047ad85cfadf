/* GiflibSlurp: the decoding peer of gif_benchmark.py. Reads file names from standard
   input, one per line, and prints the seconds that giflib's DGifSlurp takes to decode
   the file from memory (open, slurp, close). Files are read once and kept; reading them
   is not timed. */
#include <gif_lib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct Memory {
  const unsigned char* bytes;
  size_t size, position;
};

static int ReadMemory(GifFileType* gif, GifByteType* buffer, int count) {
  struct Memory* memory = gif->UserData;
  size_t left = memory->size - memory->position;
  size_t n = (size_t)count < left ? (size_t)count : left;
  memcpy(buffer, memory->bytes + memory->position, n);
  memory->position += n;
  return (int)n;
}

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

#define MAX_FILES 64
static char* names[MAX_FILES];
static struct Memory files[MAX_FILES];

static struct Memory* Load(const char* path) {
  int i = 0;
  for (; i < MAX_FILES && names[i]; ++i)
    if (strcmp(names[i], path) == 0) return &files[i];
  if (i == MAX_FILES) return NULL;
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char* bytes = malloc(size);
  if (fread(bytes, 1, size, f) != (size_t)size) return NULL;
  fclose(f);
  names[i] = strdup(path);
  files[i].bytes = bytes;
  files[i].size = size;
  return &files[i];
}

int main(void) {
  char line[4096];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\n")] = 0;
    struct Memory* memory = Load(line);
    if (!memory) return 2;
    memory->position = 0;
    int error = 0;
    const double start = Now();
    GifFileType* gif = DGifOpen(memory, ReadMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) return 1;
    DGifCloseFile(gif, &error);
    printf("%g\n", Now() - start);
    fflush(stdout);
  }
  return 0;
}
