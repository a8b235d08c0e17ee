#!/usr/bin/env python3
# Checks a written .qelm on its own terms, with Python's zip and XML readers only:
# the archive is valid, the main document names database folders that exist, each database's
# table of contents names entries that exist, and every block's data file has the size its
# description promises. Prints one summary line:
#   nodes N elements E triangles T values V states S names A|B|...
# (V: result-value blocks, one per part and result written)
# and exits 1 with "FAIL ..." when anything does not hold together.
# With "--values NAME" (repeatable) it then prints, for the result of that name, the values of
# its first part in its first state, one line each: "NAME: v1 v2 ..." ("undef" for undefined).
# With "--dump" it then prints the whole model and every result, one item a line:
#   node ID X Y Z
#   element ID TYPE NODE_ID ...                 (connectivity as node ids)
#   state<TAB>ID<TAB>NAME<TAB>REFVALUE<TAB>group|state
#   value<TAB>RESULT<TAB>TYPE<TAB>STATE_ID<TAB>ENTITY_ID<TAB>V ...   (entity ids from the values' own ids
#        or, for node and element results, the block they map to; "#n" for the n-th value when
#        neither gives one)
#   set<TAB>SET_ID<TAB>NAME<TAB>ELEMENT_ID ...   (the set's elements by id, through the element
#        blocks its item groups name)
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile

NODES_PER_TYPE = {'Point': 1, 'Beam': 2, 'Beam_3': 3, 'Triangle': 3, 'Triangle_6': 6, 'Quad': 4, 'Quad_8': 8,
                  'Quad_9': 9, 'Pyramid': 5, 'Pyramid_13': 13, 'Tetrahedron': 4, 'Tetrahedron_10': 10,
                  'Hexahedron': 8, 'Hexahedron_20': 20, 'Pentahedron': 6, 'Pentahedron_15': 15}


def local(tag):
    return tag.split('}', 1)[-1]


def fail(message):
    print('FAIL ' + message)
    sys.exit(1)


def check_layout(path, z):
    # Each name once, and the entries back to back from the start of the file to the central
    # directory: no orphan copies of an entry that tools scanning the local headers would find.
    infos = z.infolist()
    if len(set(i.filename for i in infos)) != len(infos):
        fail('an entry name appears more than once')
    with open(path, 'rb') as f:
        data = f.read()
    offset = 0
    for info in sorted(infos, key=lambda i: i.header_offset):
        if info.header_offset != offset:
            fail('%d unused bytes before entry %s' % (info.header_offset - offset, info.filename))
        header = data[offset:offset + 30]
        if header[:4] != b'PK\x03\x04':
            fail('no local header for ' + info.filename)
        name_length, extra_length = struct.unpack('<HH', header[26:30])
        offset += 30 + name_length + extra_length + info.compress_size
        if info.flag_bits & 8:
            fail('data descriptor after ' + info.filename)
    end = data.rfind(b'PK\x05\x06')
    directory = struct.unpack('<I', data[end + 16:end + 20])[0]
    if directory != 0xFFFFFFFF and directory != offset:
        fail('%d unused bytes before the central directory' % (directory - offset))


def main():
    wanted = [sys.argv[i + 1] for i in range(2, len(sys.argv) - 1) if sys.argv[i] == '--values']
    dump = '--dump' in sys.argv[2:]
    try:
        z = zipfile.ZipFile(sys.argv[1])
    except Exception as e:  # not a zip at all
        fail('not a zip archive: %s' % e)
    bad = z.testzip()
    if bad is not None:
        fail('corrupt entry ' + bad)
    check_layout(sys.argv[1], z)
    names = {n.lower(): n for n in z.namelist()}

    def read(path):
        key = path.replace('\\', '/').lower()
        if key not in names:
            fail('missing entry ' + path)
        return z.read(names[key])

    def xml(path):
        try:
            return ET.fromstring(read(path))
        except ET.ParseError as e:
            fail('bad XML in %s: %s' % (path, e))

    main_doc = xml('Qel.xml')
    if local(main_doc.tag) != 'Qel':
        fail('main document root is ' + main_doc.tag)
    databases = [e for e in main_doc.iter() if local(e.tag) == 'Database']
    cases = [e for e in main_doc.iter() if local(e.tag) == 'Case']
    if not databases or not cases:
        fail('main document without database or case')
    ids = {d.get('ID') for d in databases}
    for c in cases:
        if c.get('DatabaseID') not in ids:
            fail('case names unknown database ' + str(c.get('DatabaseID')))
        read(c.get('Folder') + '/Case.xml')

    nodes = elements = triangles = results = states = 0
    part_names = []
    value_files = {}   # result values block id -> its data file
    result_blocks = []  # the "Results" documents
    node_blocks = {}   # block id -> (ids, coordinates)
    element_blocks = {}  # block id -> [(id, type, node ids or positions)], node block, positions map to ids
    values_blocks = {}  # block id -> (mapped block id, dimensions, ids or None, floats)
    state_lines = []
    set_blocks = []  # (set id, name, [(element block id, items)], items are ids)

    def ints(path):
        data = read(path)
        return list(struct.unpack('<%di' % (len(data) // 4), data[:len(data) // 4 * 4]))

    def floats(path):
        data = read(path)
        return list(struct.unpack('<%df' % (len(data) // 4), data[:len(data) // 4 * 4]))

    def data_path(block_folder, name):
        return block_folder + '/' + name.replace('\\', '/').split('/')[-1]
    for d in databases:
        folder = d.get('Folder')
        read(folder + '/Database.xml')
        toc = xml(folder + '/Database-TOC.xml')
        listed, named = set(), set()
        node_counts = {}   # nodes block id -> its node count
        value_counts = {}  # result values block id -> (mapped block id, value count, with ids)
        node_results = []  # the "Results" documents of node results
        for entry in toc:
            kind = local(entry.tag)
            block_path = folder + '/' + entry.get('File')
            block = xml(block_path)
            if local(block.tag) != kind or block.get('ID') != entry.get('ID'):
                fail('%s does not hold %s %s' % (block_path, kind, entry.get('ID')))
            block_folder = block_path.replace('\\', '/').rsplit('/', 1)[0]
            if kind == 'Nodes':
                for f in block.iter():
                    if local(f.tag) == 'File':
                        count = int(f.get('NumItems'))
                        data = read(block_folder + '/' + f.get('Filename').replace('\\', '/').split('/')[-1])
                        if len(data) != count * 12:
                            fail('node data of %d bytes for %d nodes' % (len(data), count))
                        # Node ids, when the block has them, lie in a file of their own.
                        if block.get('WithID') == 'true' and (f.get('IDs') or '').strip():
                            ids = read(block_folder + '/' + f.get('IDs').replace('\\', '/').split('/')[-1])
                            if len(ids) != count * 4:
                                fail('node ids of %d bytes for %d nodes' % (len(ids), count))
                        nodes += count
                        node_counts[block.get('ID')] = node_counts.get(block.get('ID'), 0) + count
                        if dump:
                            xyz = floats(data_path(block_folder, f.get('Filename')))
                            ids = (ints(data_path(block_folder, f.get('IDs')))
                                   if block.get('WithID') == 'true' and (f.get('IDs') or '').strip()
                                   else list(range(1, count + 1)))
                            node_blocks[block.get('ID')] = (ids, [xyz[3 * i:3 * i + 3] for i in range(count)])
            elif kind == 'Elements':
                listed_elements = element_blocks.setdefault(block.get('ID'), ([], block.get('NodeBlock'),
                                                                          block.get('MapToNodeIDs') == 'true'))[0]
                for group in block:
                    if local(group.tag) != 'ElementGroup':
                        continue
                    for f in group:
                        if local(f.tag) != 'File':
                            continue
                        count = int(f.get('NumItems'))
                        elements += count
                        kind_name = group.get('Type')
                        if kind_name == 'Triangle':
                            triangles += count
                        if kind_name in NODES_PER_TYPE:
                            data = read(block_folder + '/' + f.get('Filename').replace('\\', '/').split('/')[-1])
                            if len(data) != count * NODES_PER_TYPE[kind_name] * 4:
                                fail('element data of %d bytes for %d %s' % (len(data), count, kind_name))
                        # Element ids, when the block has them, lie in a file of their own.
                        if block.get('WithID') == 'true' and (f.get('IDs') or '').strip():
                            ids = read(block_folder + '/' + f.get('IDs').replace('\\', '/').split('/')[-1])
                            if len(ids) != count * 4:
                                fail('element ids of %d bytes for %d elements' % (len(ids), count))
                        if dump and kind_name in NODES_PER_TYPE:
                            per = NODES_PER_TYPE[kind_name]
                            conn = ints(data_path(block_folder, f.get('Filename')))
                            ids = (ints(data_path(block_folder, f.get('IDs')))
                                   if block.get('WithID') == 'true' and (f.get('IDs') or '').strip()
                                   else list(range(len(listed_elements) + 1, len(listed_elements) + count + 1)))
                            # the elements' places in the block, which element results follow
                            indices = next((data_path(block_folder, e.get('Filename')) for e in group
                                            if local(e.tag) == 'ElementIndices'), None)
                            indices = (ints(indices) if indices else
                                       list(range(len(listed_elements), len(listed_elements) + count)))
                            listed_elements += [(ids[i], kind_name, conn[per * i:per * i + per], indices[i])
                                                for i in range(count)]
            elif kind == 'ResultValues':
                results += 1
                for f in block.iter():
                    if local(f.tag) == 'File':
                        value_path = block_folder + '/' + f.get('Filename').replace('\\', '/').split('/')[-1]
                        read(value_path)
                        value_files[block.get('ID')] = value_path
                        mapped, items, with_ids = value_counts.get(block.get('ID'), (None, 0, False))
                        value_counts[block.get('ID')] = (block.get('MapToBlockID'), items + int(f.get('NumItems')),
                                                         block.get('WithID') == 'true')
                        if dump:
                            ids = (ints(data_path(block_folder, f.get('IDs')))
                                   if block.get('WithID') == 'true' and (f.get('IDs') or '').strip() else None)
                            values_blocks[block.get('ID')] = (block.get('MapToBlockID'),
                                                              int(block.get('NumDimensions') or 1), ids,
                                                              floats(value_path))
            elif kind == 'Set':
                groups, total = [], 0
                for items in (e for e in block if local(e.tag) == 'Items'):
                    if items.get('BlockType') != 'Elements':
                        fail('set %s holds items of a %s block' % (block.get('SetID'), items.get('BlockType')))
                    values = []
                    for f in (e for e in items if local(e.tag) == 'File'):
                        values = ints(data_path(block_folder, f.get('Filename')))
                        if len(values) != int(f.get('NumItems')):
                            fail('set data of %d items for %s' % (len(values), f.get('NumItems')))
                    total += len(values)
                    groups.append((items.get('BlockID'), values))
                if str(total) != block.get('TotalNumItems'):
                    fail('set %s counts %s items and holds %d' % (block.get('SetID'), block.get('TotalNumItems'), total))
                set_blocks.append((block.get('SetID'), block.get('Name'), groups,
                                   block.get('ItemsSpecifiedAsIDs') == 'true'))
            elif kind == 'Results':
                result_blocks.append(block)
                if block.get('ResultMapping') == 'Node':
                    node_results.append(block)
            elif kind == 'StateInfo':
                states += sum(1 for e in block.iter() if local(e.tag) == 'State')
                state_lines += ['state\t%s\t%s\t%s\t%s' % (e.get('ID'), e.get('Name'), e.get('RefValue'),
                                                      'group' if e.get('Group') == 'true' else 'state')
                                for e in block.iter() if local(e.tag) == 'State']
            elif kind == 'GeometryInfo':
                part_names += [e.get('PartName') or '' for e in block.iter() if local(e.tag) == 'Part']
                listed = {(g.get('Index'), p.get('PartID')) for g in block if local(g.tag) == 'Geometry'
                          for p in g if local(p.tag) == 'Part'}
            elif kind == 'Geometry':
                named = {(g.get('Index'), e.get('PartID')) for s in block if local(s.tag) == 'State'
                         for g in s if local(g.tag) == 'Geometry' for e in g if e.get('PartID') is not None}
        # Node values without ids are the values of the nodes of the block they map to, in order.
        for block in node_results:
            for state in (e for e in block if local(e.tag) == 'State'):
                for value in state.iter():
                    if not local(value.tag).startswith('Value') or value.text not in value_counts:
                        continue
                    mapped, items, with_ids = value_counts[value.text]
                    if not with_ids and mapped in node_counts and items != node_counts[mapped]:
                        fail('%s of state %s holds %d values for the %d nodes of nodes block %s' %
                             (block.get('Name'), state.get('ID'), items, node_counts[mapped], mapped))
        # Every part that a state's geometry names is listed in the geometry info.
        missing = named - listed
        if missing:
            fail('geometry names parts the geometry info does not list: %s' % sorted(missing))
    print('nodes %d elements %d triangles %d values %d states %d names %s' %
          (nodes, elements, triangles, results, states, '|'.join(part_names)))
    for name in wanted:
        block = next((b for b in result_blocks if b.get('Name') == name), None)
        if block is None:
            fail('no result named ' + name)
        state = next((e for e in block if local(e.tag) == 'State'), None)
        first = None
        if state is not None:
            first = next((e for e in state.iter() if local(e.tag) == 'Value0'), None)
        if first is None or first.text not in value_files:
            fail('no values of ' + name)
        data = read(value_files[first.text])
        values = struct.unpack('<%df' % (len(data) // 4), data[:len(data) // 4 * 4])
        print('%s: %s' % (name, ' '.join('undef' if v != v or abs(v) > 1e37 else '%g' % v for v in values)))

    if not dump:
        return
    for ids, xyz in node_blocks.values():
        for i, p in zip(ids, xyz):
            print('node %d %.9g %.9g %.9g' % (i, p[0], p[1], p[2]))
    for listed, node_block, map_to_ids in element_blocks.values():
        node_ids = node_blocks.get(node_block, ([], []))[0]
        for i, kind_name, conn, _ in listed:
            if not map_to_ids:  # 1-based positions in the node block
                conn = [node_ids[n - 1] if 0 < n <= len(node_ids) else -n for n in conn]
            print('element %d %s %s' % (i, kind_name, ' '.join(str(n) for n in conn)))
    for line in state_lines:
        print(line)
    for set_id, name, groups, by_ids in set_blocks:
        members = []
        for block_id, items in groups:
            if block_id not in element_blocks:
                fail('set %s names element block %s, which does not exist' % (set_id, block_id))
            listed = element_blocks[block_id][0]
            for item in items:
                if by_ids:
                    members.append(item)
                elif 0 <= item < len(listed):
                    members.append(listed[item][0])
                else:
                    fail('set %s names place %d of element block %s, which holds %d elements' %
                         (set_id, item, block_id, len(listed)))
        print('set\t%s\t%s\t%s' % (set_id, name, ' '.join(str(m) for m in members)))
    for block in result_blocks:
        for state in (e for e in block if local(e.tag) == 'State'):
            for value in state.iter():
                if not local(value.tag).startswith('Value') or value.text not in values_blocks:
                    continue
                mapped, width, ids, data = values_blocks[value.text]
                mapping = block.get('ResultMapping')
                if ids is None and mapping == 'Node' and mapped in node_blocks:
                    ids = node_blocks[mapped][0]
                elif ids is None and mapping == 'Element' and mapped in element_blocks:
                    listed = element_blocks[mapped][0]
                    ids = [None] * len(listed)
                    for e in listed:
                        if 0 <= e[3] < len(ids):
                            ids[e[3]] = e[0]
                count = len(data) // width
                if ids is None or len(ids) != count or None in ids:
                    ids = ['#%d' % n for n in range(count)]
                for n in range(count):
                    text = ' '.join('undef' if v != v or abs(v) > 1e37 else '%.9g' % v
                                    for v in data[width * n:width * n + width])
                    print('value\t%s\t%s\t%s\t%s\t%s' % (block.get('Name'), block.get('ResultType'), state.get('ID'),
                                                        ids[n], text))


main()
