/* alloc_count: a preload library that counts a program's heap
 * allocations.  Loaded with LD_PRELOAD=libnutr_alloc_count.so, it passes
 * every call of the malloc family on to the C library and, when the
 * program ends, writes "<calls> <bytes>\n" - the number of allocations
 * and the bytes they asked for - to the file that NUTR_ALLOC_COUNT_FILE
 * names.  It uses no stdio and allocates nothing itself, so it never
 * counts its own work. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <unistd.h>

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *ptr, size_t size);
extern void *__libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void *ptr);

static unsigned long long calls;
static unsigned long long bytes;

static void note(size_t size)
{
    __atomic_add_fetch(&calls, 1, __ATOMIC_RELAXED);
    __atomic_add_fetch(&bytes, size, __ATOMIC_RELAXED);
}

void *malloc(size_t size)
{
    note(size);
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    note(count * size);
    return __libc_calloc(count, size);
}

void *realloc(void *ptr, size_t size)
{
    note(size);
    return __libc_realloc(ptr, size);
}

void free(void *ptr)
{
    __libc_free(ptr);
}

void *memalign(size_t alignment, size_t size)
{
    note(size);
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    note(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    note(size);
    void *p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void *valloc(size_t size)
{
    note(size);
    return __libc_memalign((size_t)sysconf(_SC_PAGESIZE), size);
}

/* Digits of v at the end of buf; returns where they start. */
static char *format_number(char *end, unsigned long long v)
{
    do {
        *--end = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return end;
}

__attribute__((destructor)) static void report(void)
{
    const char *path = getenv("NUTR_ALLOC_COUNT_FILE");
    if (!path || !*path)
        return;
    char text[64];
    char *end = text + sizeof text;
    *--end = '\n';
    char *start = format_number(end, bytes);
    *--start = ' ';
    start = format_number(start, calls);
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    size_t length = (size_t)(text + sizeof text - start);
    /* A short or failed write leaves a file the reader refuses. */
    ssize_t written = write(fd, start, length);
    (void)written;
    close(fd);
}
