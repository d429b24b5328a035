"""16 x 16 item icons: hand-drawn grids, shared templates filled per item, and shrunk furniture."""
from pixel import Img, C, grid, load_grids, shade, mix

GRIDS = load_grids('items')

LEAF = ('g', 'j')


def slots(main, dark=None, hi=None, leaf='g', leaf_dark='j'):
    main = C(main)
    return {'1': main, '2': C(dark) if dark else shade(main, 0.78), '3': C(hi) if hi else mix(main, 'W', 0.5),
            '4': C(leaf), '5': C(leaf_dark)}


# produce: item -> (template, main colour, shade, leaf)
PRODUCE = {
    'turnip': ('t_root', 'w', 'p', 'g'),
    'radish': ('t_root', 'r', 'q', 'g'),
    'beet': ('t_root', 'P', 'q', 'g'),
    'carrot': ('t_long_root', 'o', 'O', 'h'),
    'potato': ('t_potato', 'T', 'z', 'g'),
    'garlic': ('t_bulb', 'w', 'e', 'g'),
    'leek': ('t_stalk', 'w', 'h', 'g'),
    'spinach': ('t_leafy', 'g', 'j', 'g'),
    'kale': ('t_leafy', 'j', 'G', 'j'),
    'cabbage': ('t_head', 'h', 'g', 'g'),
    'wheat': ('t_grain', 'Y', 'y', 'h'),
    'corn': ('t_corn', 'Y', 'y', 'g'),
    'strawberry': ('t_strawberry', 'r', 'q', 'g'),
    'blueberry': ('t_berries', 'V', 'd', 'g'),
    'cranberry': ('t_berries', 'r', 'q', 'g'),
    'wild_berry': ('t_berries', 'P', 'k', 'g'),
    'tomato': ('t_round', 'r', 'q', 'g'),
    'apple': ('t_round', 'r', 'q', 'g'),
    'orange': ('t_round', 'o', 'O', 'g'),
    'peach': ('t_round', 'p', 'R', 'g'),
    'melon': ('t_round', 'h', 'g', 'j'),
    'pumpkin': ('t_round', 'o', 'O', 'j'),
    'cherry': ('t_cherry', 'r', 'q', 'g'),
    'mushroom': ('t_mushroom', 'r', 'q', 'g'),
    'tulip': ('t_flower', 'R', 'r', 'g'),
    'rose': ('t_flower', 'r', 'q', 'j'),
    'snowdrop': ('t_flower', 'W', 'a', 'g'),
    'wildflower': ('t_flower', 'v', 'V', 'g'),
    'sunflower': ('t_sunflower', 'y', 'O', 'g'),
}

# meals: item -> (template, main colour, highlight)
MEALS = {
    'turnip_soup': ('t_bowl', 'e', 'w'),
    'tomato_soup': ('t_bowl', 'r', 'R'),
    'kale_soup': ('t_bowl', 'g', 'h'),
    'veggie_stew': ('t_bowl', 'O', 'o'),
    'corn_chowder': ('t_bowl', 'Y', 'y'),
    'leek_potato_soup': ('t_bowl', 'c', 'h'),
    'mushroom_risotto': ('t_bowl', 'T', 'b'),
    'beet_salad': ('t_bowl', 'P', 'h'),
    'fruit_salad': ('t_bowl', 'o', 'r'),
    'melon_sorbet': ('t_bowl', 'h', 'p'),
    'baked_potato': ('t_plate', 'T', 'Y'),
    'spinach_quiche': ('t_plate', 'y', 'g'),
    'cabbage_rolls': ('t_plate', 'h', 'r'),
    'pumpkin_pie': ('t_pie', 'o', 'O'),
    'apple_pie': ('t_pie', 'r', 'q'),
    'peach_cobbler': ('t_pie', 'p', 'R'),
    'cherry_tart': ('t_pie', 'q', 'r'),
    'strawberry_jam': ('t_jar', 'r', 'R'),
    'orange_juice': ('t_glass', 'o', 'Y'),
    'berry_smoothie': ('t_glass', 'P', 'p'),
    'wild_berry_tea': ('t_cup', 'O', 'o'),
    'cranberry_muffins': ('t_muffin', 't', 'q'),
}

SUPPLIES = {
    'chicken_feed': ('t_sack', 'y', 'Y'),
    'dog_food': ('t_sack', 'r', 'R'),
    'cat_food': ('t_tin', 'P', 'p'),
    'fish_food': ('t_tin', 'u', 'U'),
}


def from_template(name, s):
    return grid(GRIDS[name], s)


def fit16(img):
    """Shrinks a bigger picture by a whole factor and centres it on a 16 x 16 icon."""
    x, y, w, h = img.opaque_bounds()
    img = img.crop(x, y, w, h)
    f = 1
    while img.w > 16 * f or img.h > 16 * f:
        f += 1
    if f > 1:
        img = img.scaled_down(f)
    icon = Img(16, 16)
    icon.blit(img, (16 - img.w) // 2, 16 - img.h - (16 - img.h) // 2)
    return icon


def swatch(tile):
    icon = Img(16, 16)
    icon.blit(tile.crop(0, 0, 12, 12) if tile.w >= 12 else tile, 2, 2)
    icon.frame(1, 1, 14, 14, '#')
    icon.hline(2, 13, 14, 'k')
    return icon


def produce_icon(item):
    tpl, main, dark, leaf = PRODUCE[item]
    return from_template(tpl, slots(main, dark, leaf=leaf, leaf_dark=shade(C(leaf), 0.75)))


def seed_icon(item, crop_defs):
    crop = item[len('seed_'):]
    tpl, main, dark, leaf = PRODUCE.get(crop, ('t_round', 'y', 'o', 'g'))
    packet = {'1': mix('c', main, 0.2), '2': shade(mix('c', main, 0.35), 0.75), '3': C('w'), '4': C('w'), '5': C('w')}
    icon = from_template('t_packet', packet)
    # the crop itself, at half size, on the packet's label
    small = produce_icon(crop).outline('#').scaled_down(2) if crop in PRODUCE else None
    if small is not None:
        icon.blit(small, 4, 4)
    return icon


def sapling_icon(item):
    fruit = item[len('sapling_'):]
    main = PRODUCE.get(fruit, (None, 'r'))[1]
    return from_template('t_sapling', {'1': C(main), '4': C('g'), '5': C('j')})


def build(out, data, tile_imgs, furniture_pics):
    I = 'assets/sprites/items/'
    made = set()
    for item in data['items']:
        if item in GRIDS:
            icon = grid(GRIDS[item])
        elif item in PRODUCE:
            icon = produce_icon(item)
        elif item.startswith('seed_'):
            icon = seed_icon(item, data['crop_defs'])
        elif item.startswith('sapling_'):
            icon = sapling_icon(item)
        elif item in MEALS:
            tpl, main, hi = MEALS[item]
            icon = from_template(tpl, slots(main, hi=hi))
        elif item in SUPPLIES:
            tpl, main, hi = SUPPLIES[item]
            icon = from_template(tpl, slots(main, hi=hi))
        elif item in furniture_pics:
            icon = fit16(furniture_pics[item])
        elif item in tile_imgs:
            icon = swatch(tile_imgs[item])
        elif item + '_lower' in tile_imgs:
            icon = swatch(tile_imgs[item + '_lower'].crop(2, 4, 12, 12))
        else:
            raise KeyError('no icon recipe for item ' + item)
        out.png(I + item + '.png', icon if item.startswith(('floor_', 'wall_')) else icon.outline('#'))
        made.add(item)
    return made
