#!/usr/bin/env python3
"""Builds and checks the help file Help.chm.

  help.py build HELP_DIR OUT_CHM   compile HELP_DIR/Help.hhp with chmcmd into OUT_CHM
  help.py check HELP_DIR [CHM]     check the project: every page listed, reachable from the
                                   contents, every link and anchor resolving; with CHM also
                                   that the compiled file holds every page

The sources are UTF-8 so that they read well in the repository. The help viewer shows the
contents and index in the ANSI code page the file was compiled for, so the build writes
every text file in GBK (Simplified Chinese, code page 936) and says so in each page.
"""
import html.parser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import urllib.parse

TEXT_EXTS = {'.htm', '.html', '.hhc', '.hhk', '.hhp', '.css'}


def read_project(help_dir):
    """Returns (options dict, list of files) of Help.hhp."""
    options, files, section = {}, [], None
    with open(os.path.join(help_dir, 'Help.hhp'), encoding='utf-8') as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith(';'):
                continue
            if line.startswith('[') and line.endswith(']'):
                section = line[1:-1].upper()
            elif section == 'OPTIONS' and '=' in line:
                key, value = line.split('=', 1)
                options[key.strip()] = value.strip()
            elif section == 'FILES':
                files.append(line)
    return options, files


def build(help_dir, out_chm):
    chmcmd = shutil.which('chmcmd')
    if not chmcmd:
        sys.exit('help: chmcmd is missing (Debian package fp-utils)')
    options, files = read_project(help_dir)
    names = set(files) | {'Help.hhp', options.get('Contents file', ''), options.get('Index file', '')}
    names.discard('')
    with tempfile.TemporaryDirectory() as stage:
        for name in sorted(names):
            src = os.path.join(help_dir, name)
            dst = os.path.join(stage, name)
            if os.path.splitext(name)[1].lower() in TEXT_EXTS:
                with open(src, encoding='utf-8') as f:
                    text = f.read()
                text = re.sub(r'charset=utf-8', 'charset=gb2312', text, flags=re.I)
                try:
                    data = text.encode('gbk')
                except UnicodeEncodeError as e:
                    sys.exit(f'help: {name}: {text[e.start:e.end]!r} has no GBK form')
                with open(dst, 'wb') as f:
                    f.write(data.replace(b'\r\n', b'\n').replace(b'\n', b'\r\n'))
            else:
                shutil.copyfile(src, dst)
        run = subprocess.run([chmcmd, '--no-html-scan', 'Help.hhp'], cwd=stage,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             errors='replace')
        compiled = os.path.join(stage, options.get('Compiled file', 'Help.chm'))
        if run.returncode != 0 or not os.path.isfile(compiled):
            sys.exit(f'help: chmcmd failed ({run.returncode}):\n{run.stdout}')
        os.makedirs(os.path.dirname(os.path.abspath(out_chm)), exist_ok=True)
        # Written beside and then renamed: a program never sees half a help file.
        tmp = out_chm + '.tmp'
        shutil.copyfile(compiled, tmp)
        os.replace(tmp, out_chm)


class PageParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids, self.links, self.title, self._in_title = set(), [], '', False
        self.params = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if 'id' in a:
            self.ids.add(a['id'])
        if tag == 'a' and 'name' in a:
            self.ids.add(a['name'])
        for key in ('href', 'src'):
            if key in a and a[key] is not None:
                self.links.append(a[key])
        if tag == 'title':
            self._in_title = True
        if tag == 'param':
            self.params.append((a.get('name', ''), a.get('value', '')))

    def handle_endtag(self, tag):
        if tag == 'title':
            self._in_title = False

    def handle_data(self, data):
        if self._in_title:
            self.title += data


def parse(path):
    p = PageParser()
    with open(path, encoding='utf-8') as f:
        p.feed(f.read())
    return p


def sitemap_locals(path):
    """The Local targets of a .hhc/.hhk file, in order."""
    return [v for n, v in parse(path).params if n.lower() == 'local']


def chm_entries(chm):
    """Names in a compiled help file's directory (ITSF/ITSP, PMGL listing chunks)."""
    with open(chm, 'rb') as f:
        data = f.read()
    if data[:4] != b'ITSF':
        raise ValueError('not a compiled help file')
    dir_offset, _ = struct.unpack_from('<QQ', data, 0x48)
    if data[dir_offset:dir_offset + 4] != b'ITSP':
        raise ValueError('no directory')
    header_len, = struct.unpack_from('<I', data, dir_offset + 8)
    chunk_size, = struct.unpack_from('<I', data, dir_offset + 0x10)
    chunks, = struct.unpack_from('<I', data, dir_offset + 0x2C)
    names = set()

    def encint(buf, pos):
        value = 0
        while True:
            b = buf[pos]
            pos += 1
            value = (value << 7) | (b & 0x7F)
            if b < 0x80:
                return value, pos

    for n in range(chunks):
        chunk = data[dir_offset + header_len + n * chunk_size:][:chunk_size]
        if chunk[:4] != b'PMGL':
            continue
        free, = struct.unpack_from('<I', chunk, 4)
        pos, end = 0x14, chunk_size - free
        while pos < end:
            length, pos = encint(chunk, pos)
            names.add(chunk[pos:pos + length].decode('utf-8', 'replace'))
            pos += length
            for _ in range(3):  # section, offset, length
                _, pos = encint(chunk, pos)
    return names


def check(help_dir, chm=None):
    errors = []
    options, files = read_project(help_dir)
    listed = set(files)
    contents = options.get('Contents file')
    index = options.get('Index file')
    for key in ('Contents file', 'Index file', 'Default topic', 'Compiled file', 'Title'):
        if not options.get(key):
            errors.append(f'Help.hhp: no "{key}"')
    if not options.get('Language', '').startswith('0x804'):
        errors.append('Help.hhp: the language is not Simplified Chinese (0x804)')
    for name in files + [contents or '', index or '']:
        if name and not os.path.isfile(os.path.join(help_dir, name)):
            errors.append(f'Help.hhp: {name} does not exist')
    for name in sorted(os.listdir(help_dir)):
        if name.endswith('.htm') and name not in listed:
            errors.append(f'{name} is not listed in Help.hhp [FILES]')

    pages = {n: parse(os.path.join(help_dir, n)) for n in files
             if n.endswith('.htm') and os.path.isfile(os.path.join(help_dir, n))}

    def resolve(where, target):
        url = urllib.parse.urlsplit(target)
        if url.scheme in ('http', 'https', 'mailto'):
            return
        if url.scheme or url.netloc:
            errors.append(f'{where}: link {target} leaves the help file')
            return
        path = urllib.parse.unquote(url.path)
        if path and path not in listed:
            errors.append(f'{where}: {target} is not a file of the help')
            return
        page = pages.get(path or where.split(':')[0])
        if url.fragment and page is not None and url.fragment not in page.ids:
            errors.append(f'{where}: {target} names a missing anchor')

    for name, page in pages.items():
        if not page.title.strip():
            errors.append(f'{name}: no title')
        with open(os.path.join(help_dir, name), encoding='utf-8') as f:
            text = f.read()
        try:
            text.encode('gbk')
        except UnicodeEncodeError as e:
            errors.append(f'{name}: {text[e.start:e.end]!r} has no GBK form')
        for link in page.links:
            resolve(name, link)

    reachable = set()
    for sitemap in (contents, index):
        if not sitemap or not os.path.isfile(os.path.join(help_dir, sitemap)):
            continue
        targets = sitemap_locals(os.path.join(help_dir, sitemap))
        if not targets:
            errors.append(f'{sitemap}: no entries')
        for target in targets:
            resolve(sitemap, target)
            if sitemap == contents:
                reachable.add(urllib.parse.urlsplit(target).path)
    for name in pages:
        if name not in reachable:
            errors.append(f'{name} is not in the contents')
    if options.get('Default topic') not in pages:
        errors.append('Help.hhp: the default topic is not a page of the help')

    if chm:
        try:
            names = chm_entries(chm)
        except (OSError, ValueError, IndexError, struct.error) as e:
            errors.append(f'{chm}: cannot be read: {e}')
        else:
            for name in files + [contents, index]:
                if name and '/' + name not in names:
                    errors.append(f'{chm}: {name} is missing')
            for name in ('/#SYSTEM', '/#TOPICS', '/#STRINGS'):
                if name not in names:
                    errors.append(f'{chm}: {name} is missing')

    for e in errors:
        print('help:', e)
    print(f'help: {len(pages)} pages, {len(errors)} problems')
    return 1 if errors else 0


def main(argv):
    if len(argv) == 3 and argv[0] == 'build':
        build(argv[1], argv[2])
        return 0
    if len(argv) in (2, 3) and argv[0] == 'check':
        # An empty CHM argument: the tree compiles no help file, check the sources only.
        return check(argv[1], argv[2] if len(argv) == 3 and argv[2] else None)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
